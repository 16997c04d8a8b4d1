// A healthy start prints nothing on the terminal: the app itself, signed in, started against the local
// stand-in offscreen on a machine without a session bus, a runtime directory or a sound server, says
// nothing on stdout or stderr; what Qt and the libraries tell about such a machine becomes a debug line of
// the app's own categories. Nor does a start against a service that is down: the screens show that, and the
// lines about it are debug or info lines, off by default.
#include "FirstFrameFonts.h"
#include "LocalService.h"
#include "MessageRouting.h"
#include "SecretStore.h"
#include "SessionKeychain.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using MessageRouting::Route;

namespace {

// The service as the app meets it when it is down: each connection is taken, its request line read and the
// connection dropped unanswered. Keeps the paths it was asked for.
class DroppingServer : public QTcpServer {
public:
    DroppingServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->canReadLine())
                        return;
                    paths << QString::fromLatin1(socket->readLine()).section(u' ', 1, 1);
                    socket->abort();
                    socket->deleteLater();
                });
            }
        });
        listen(QHostAddress::LocalHost);
    }
    qsizetype count(const QString &path) const { return paths.count(path); }

    QStringList paths;
};

} // namespace

class TestQuietStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void routes_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Route>("route");
        QTest::newRow("no runtime directory")
            << int(QtWarningMsg) << QByteArray("default")
            << "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'" << Route::Debug;
        QTest::newRow("no sound server") << int(QtWarningMsg) << QByteArray("default")
                                         << "PulseAudioService: pa_context_connect() failed" << Route::Debug;
        QTest::newRow("no browser, the link's address shown instead")
            << int(QtWarningMsg) << QByteArray("default")
            << "Unable to detect a web browser to launch 'tel:12356'" << Route::Debug;
        QTest::newRow("the media backend's codecs")
            << int(QtDebugMsg) << QByteArray("default") << ">>>> listing codecs" << Route::Debug;
        QTest::newRow("our own category")
            << int(QtInfoMsg) << QByteArray("quorvel.secrets") << "No usable keyring" << Route::Shown;
        QTest::newRow("a real warning") << int(QtWarningMsg) << QByteArray("default")
                                        << "UserDefaults: cannot write /x - starting empty" << Route::Shown;
        QTest::newRow("a QML error") << int(QtWarningMsg) << QByteArray("qml")
                                     << "qrc:/Main.qml:3: ReferenceError: LinkOpener is not defined"
                                     << Route::Shown;
        QTest::newRow("a Qt category's warning") << int(QtWarningMsg) << QByteArray("qt.qpa.xcb")
                                                 << "could not connect to display" << Route::Shown;
    }
    void routes() {
        QFETCH(int, type);
        QFETCH(QByteArray, category);
        QFETCH(QString, message);
        QFETCH(Route, route);
        QCOMPARE(MessageRouting::route(QtMsgType(type), category.constData(), message), route);
    }

    void signedInStartPrintsNothing() {
        LocalService service(QStringLiteral("13800138661"), "Active");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess app;
        QVERIFY(start(app, home, *service.session, QString::fromStdString(service.server.baseUrl())));
        // The signed-in home asks for its layout: the start has got as far as the first screen's loads.
        QTRY_VERIFY_WITH_TIMEOUT(service.server.requestCount("/api/v1/layouts/home") > 0, 30000);
        QTest::qWait(2000); // time is the point: the first seconds of a running app print nothing either
        QVERIFY(stopsSilently(app));
        // The fonts of its first frame are kept for the next start, which reads them back.
        const QString fonts = home.filePath(QStringLiteral("cache/Quorvel/Quorvel/first-frame-fonts"));
        QVERIFY(QFile::exists(fonts));
        QVERIFY(!FirstFrameFonts(fonts).remembered().isEmpty());
    }

    // A service that is down is something the app shows, not something it prints: neither the first
    // screen's failed loads nor the usage events it keeps failing to send every 15 s say a word at the
    // default log level.
    void startWithoutTheServicePrintsNothing() {
        LocalService service(QStringLiteral("13800138662"), "Active");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        DroppingServer down;
        QVERIFY(down.isListening());
        QProcess app;
        QVERIFY(
            start(app, home, *service.session, QStringLiteral("http://127.0.0.1:%1").arg(down.serverPort())));
        QTRY_VERIFY_WITH_TIMEOUT(down.count(QStringLiteral("/api/v1/layouts/home")) > 0, 30000);
        // A second round of the events' upload: the first round's failure has been dealt with.
        QTRY_VERIFY_WITH_TIMEOUT(down.count(QStringLiteral("/api/v1/events")) >= 2, 60000);
        QVERIFY(stopsSilently(app));
    }

private:
    // Starts the app signed in as `session` against the service at `base`, with the profile a signed-in run
    // leaves, on a machine without a session bus or a runtime directory, at the default log level.
    static bool start(QProcess &app, const QTemporaryDir &home, const AppSession &session,
                      const QString &base) {
        const QString config = home.filePath(QStringLiteral("config"));
        const QString data = home.filePath(QStringLiteral("data"));

        // The learner's profile as a signed-in run leaves it: the session's secrets in the owner-only file,
        // its state in the user defaults, the first run's questions answered.
        FileSecretStore secrets(data + QStringLiteral("/Quorvel/Quorvel/secrets.json"));
        if (!secrets.write(SessionKeychain::service, QStringLiteral("qvl.access_token"),
                           *session.accessToken()) ||
            !secrets.write(SessionKeychain::service, QStringLiteral("qvl.refresh_token"),
                           *session.refreshToken()) ||
            !secrets.write(SessionKeychain::service, QStringLiteral("qvl.device_id"), session.deviceId()))
            return false;
        {
            UserDefaults defaults(config + QStringLiteral("/Quorvel/Quorvel/defaults.json"));
            defaults.setDouble(QStringLiteral("qvl.access_expires_at"),
                               double(session.accessExpiresAt()->toMSecsSinceEpoch()) / 1000.0);
            defaults.setInteger(QStringLiteral("qvl.user_id"), *session.userId());
            defaults.setString(QStringLiteral("qvl.status"), session.statusText());
            defaults.setBool(QStringLiteral("qvl.onboarding_done"), true);
            defaults.setBool(QStringLiteral("qvl.profile_asked"), true);
        }
        QFile bundle(home.filePath(QStringLiteral("bundle.json")));
        if (!bundle.open(QIODevice::WriteOnly))
            return false;
        bundle.write(QStringLiteral(R"({"QVLApiBaseURL":"%1","QVLAiBaseURL":"%1","QVLTradeBaseURL":"%1"})")
                         .arg(base)
                         .toUtf8());
        bundle.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *unset : {"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "QT_LOGGING_RULES"})
            environment.remove(QString::fromLatin1(unset));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("QVL_BUNDLE_INFO"), bundle.fileName());
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(QVL_APP_EXECUTABLE), {});
        if (!app.waitForStarted()) {
            qWarning() << app.errorString();
            return false;
        }
        return true;
    }

    // Ends the app, still running, and checks that it printed nothing on either stream.
    static bool stopsSilently(QProcess &app) {
        if (app.state() != QProcess::Running)
            return false;
        app.terminate();
        if (!app.waitForFinished(10000))
            return false;
        const QString out = QString::fromLocal8Bit(app.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(app.readAllStandardError());
        if (out.isEmpty() && err.isEmpty())
            return true;
        qWarning().noquote() << "the app printed:" << out << err;
        return false;
    }
};

QTEST_MAIN(TestQuietStart)
#include "tst_quietstart.moc"
