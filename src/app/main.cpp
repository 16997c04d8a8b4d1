#include "AppFonts.h"
#include "AppProbe.h"
#include "MemoryPolicy.h"
#include "MessageRouting.h"
#include "ProfileGuard.h"
#include "QuorvelApp.h"
#include "RenderBackend.h"

#include <QGuiApplication>
#include <QStandardPaths>

int main(int argc, char *argv[]) {
    MemoryPolicy::apply(); // before any thread, so that every heap keeps to it
    MessageRouting::install();
    // Every view imports QtQuick.Controls.Basic, whose controls it customises; a plain `import
    // QtQuick.Controls` (in Qt's own components too) then resolves to the same style instead of loading
    // Fusion beside it. Named in the environment rather than through QQuickStyle, the controls library is
    // not linked into the app: it is loaded with the first screen that uses it, not at every start.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QGuiApplication application(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QGuiApplication::setApplicationName(QStringLiteral("Quorvel"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("岚帆伴"));
    QGuiApplication::setApplicationVersion(QStringLiteral(QVL_VERSION));
    // One copy per profile: a second start brings the running copy's window to the front and ends.
    ProfileGuard guard(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (const ProfileGuard::Claim claim = guard.claim(); claim != ProfileGuard::Claim::Held)
        return claim == ProfileGuard::Claim::Asked ? 0 : 1;
    RenderBackend::apply();

    // The session and the window's engine need no fonts: the engine reads the window's files while the fonts
    // are installed.
    QuorvelApp app;
    QObject::connect(&guard, &ProfileGuard::raiseRequested, &app, &QuorvelApp::raiseWindow);
    AppProbe::attach(app);
    AppFonts::install(application);
    if (!app.show())
        return 1;
    return QGuiApplication::exec();
}
