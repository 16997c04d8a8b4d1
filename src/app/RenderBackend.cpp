/*
 * Decides, before any window exists, whether Qt Quick draws with its software renderer. `apply`
 * gathers the facts (QT_QUICK_BACKEND set, a DRI render node, the OpenGL renderer's name) and
 * `choose` rules on them without touching the system; a backend named in the environment is left
 * as it is.
 */
#include "RenderBackend.h"

#include <QDir>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace RenderBackend {

bool isSoftwareRenderer(const QString &glRenderer) {
    static const char *const kSoftware[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                            "lavapipe"};
    for (const char *name : kSoftware) {
        // Case-insensitive substring: a renderer named "Mesa LLVMpipe ..." matches "llvmpipe".
        if (glRenderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

Choice choose(const Facts &facts) {
    if (facts.userChose)
        return Choice::Keep;
    if (!facts.hasRenderNode)
        return Choice::Software;
    // A render node but no OpenGL context at all would leave the window blank on OpenGL.
    if (facts.glRenderer.isEmpty() || isSoftwareRenderer(facts.glRenderer))
        return Choice::Software;
    return Choice::Keep;
}

bool hasRenderNode(const QString &driDirectory) {
    return !QDir(driDirectory).entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files).isEmpty();
}

namespace {

QString probeGlRenderer() {
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    // glGetString can return null; the empty name then makes `choose` pick software.
    const QString renderer = QString::fromLatin1(name ? name : "");
    context.doneCurrent();
    return renderer;
}

} // namespace

Choice apply() {
    Facts facts;
    facts.userChose = qEnvironmentVariableIsSet("QT_QUICK_BACKEND");
    // Neither the node nor OpenGL is probed when the environment already chose, since `choose`
    // keeps that choice whatever they say.
    facts.hasRenderNode = !facts.userChose && hasRenderNode();
    if (facts.hasRenderNode)
        facts.glRenderer = probeGlRenderer();
    const Choice choice = choose(facts);
    // Keep changes nothing, leaving Qt's default.
    if (choice == Choice::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return choice;
}

} // namespace RenderBackend
