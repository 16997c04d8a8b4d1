// The app's start: every step, in the order it runs, with why it is there and why there in the order. What
// a step does lives in its own layer's file (the allocator's thresholds in the platform, the fonts in the ui
// library, the window in QuorvelApp); what runs when, and why, is read here and nowhere else.
//
// Each step that is there for speed alone was timed with and without it on the bench (scripts/bench), and
// only those that saved more than the difference between two starts of the same program are kept.
#include "AccessibleControls.h"
#include "Analytics.h"
#include "AppFonts.h"
#include "AppProbe.h"
#include "FirstFrameFonts.h"
#include "MemoryPolicy.h"
#include "MessageRouting.h"
#include "PlatformLogging.h"
#include "ProfileGuard.h"
#include "QtTexts.h"
#include "QuitSignals.h"
#include "QuorvelApp.h"
#include "RenderBackend.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QStandardPaths>

int main(int argc, char *argv[]) {
    // 1. The C heap's thresholds are fixed, so that what a closed screen or a read photo frees leaves the
    //    process (left to adapt, the app held 48 MB more after one walk through its screens, 85 MB more
    //    after two). First of all: a thread started before keeps its heap under the adaptive rule.
    MemoryPolicy::apply();
    // 2. What Qt and the libraries say about the machine (no sound server, no browser) becomes a debug line,
    //    so that a healthy start prints nothing. Before the application object, whose construction speaks.
    MessageRouting::install();
    // 3. One controls style. Every view imports QtQuick.Controls.Basic, whose controls it customises; a plain
    //    `import QtQuick.Controls` (in Qt's own components too: the file dialog) then resolves to the same
    //    style instead of loading Fusion beside it. Named in the environment, before anything imports the
    //    controls, so that the app need not link the controls library to name it.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QGuiApplication application(argc, argv);
    // 4. What assistive technology reads of the controls and what its press does, and the hold on what lies
    //    beneath a modal popup. Before anything of Qt Quick is made: an item is read as it is made, and the
    //    interface it gets then is the one it keeps (one made before this step stays Qt's own, whose choices
    //    read as never chosen). Once the application object exists, whose events the hold filters.
    AccessibleControls::install();
    // 5. The app's names: the profile's folders (the lock below, the learner's files) are named from them.
    QGuiApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QGuiApplication::setApplicationName(QStringLiteral("Quorvel"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("岚帆伴"));
    QGuiApplication::setApplicationVersion(QStringLiteral(QVL_VERSION));
    // 6. One copy per profile: two would each rewrite the learner's files from their own memory. A second
    //    start brings the running copy's window to the front and ends, before it makes anything of its own;
    //    one whose running copy does not answer says so and fails.
    ProfileGuard guard(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (const ProfileGuard::Claim claim = guard.claim(); claim != ProfileGuard::Claim::Held)
        return claim == ProfileGuard::Claim::Asked ? 0 : 1;
    // 7. A desktop logging out (SIGTERM), Ctrl+C in the terminal (SIGINT) or the terminal closing (SIGHUP)
    //    quit as Ctrl+Q does, with what is owed at the end done, rather than end the process on the spot.
    //    Caught as soon as this copy holds the profile; acted on once the event loop runs (15).
    QuitSignals quitSignals;
    // 8. Qt's own texts and formats (the file dialog's buttons, its dates) in Chinese, as every other text of
    //    the app, whatever the machine's locale; before anything shows one.
    QtTexts qtTexts;
    if (!QtTexts::useChinese(qtTexts))
        qCDebug(lcPlatform) << "Qt's Chinese translations are not installed; its own texts stay in English";
    // 9. The scene graph's backend, chosen before any window exists: without a real GPU, Qt Quick's own
    //    software renderer rather than OpenGL on a software rasterizer, which took more than twice as long to
    //    the first frame.
    RenderBackend::apply();
    // 10. The session and the window's engine. The engine begins reading the window's file and the first
    //     screen's on its loader thread at once, while this thread installs the fonts (10 ms sooner to the
    //     first frame than reading them when the window is made).
    QuorvelApp app;
    QObject::connect(&guard, &ProfileGuard::raiseRequested, &app, &QuorvelApp::raiseWindow);
    AppProbe::attach(app);
    // 11. The app's fonts, before any text is laid out: one Chinese family for every text, the icon font.
    AppFonts::install(application);
    // 12. The fonts the last start's first frame showed, opened one at a time while the loader thread still
    //     reads the window's files, answering it between them: the first screen is then made without opening
    //     them (7 ms sooner to the first frame).
    FirstFrameFonts firstFrameFonts(FirstFrameFonts::defaultPath());
    for (const FirstFrameFonts::Font &font : firstFrameFonts.remembered()) {
        FirstFrameFonts::open(font);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // 13. The window, where the learner left it; once its first frame is out, the fonts of that frame are
    //     kept for the next start.
    QQuickWindow *window = app.show();
    if (!window)
        return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [&firstFrameFonts, window] {
            firstFrameFonts.remember(FirstFrameFonts::shownIn(window->contentItem()));
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    // 14. The start's calls to the service: renew the tokens, then send the usage events.
    QuorvelApp::startUp(&app.session(), &Analytics::shared());
    // 15. From here on a signal caught since step 7 quits: only the running event loop can be quit.
    quitSignals.listen();
    return QGuiApplication::exec();
}
