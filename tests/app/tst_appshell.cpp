/*
 * Unit tests of the app shell: how AppSession and RootViewModel pick the first screen, how
 * RootTabViewModel maps positions to tabs, how RenderBackend::choose falls back to software
 * rendering, how the window's QML engine is set up, and in what order QuorvelApp::startUp
 * refreshes tokens and starts analytics. Tests that build a session first create a TestPlatform,
 * whose defaults, clock and transport fields the tests then drive. Data-driven cases pair a
 * `_data` table with a body that reads each row back through QFETCH.
 */
#include "Analytics.h"
#include "AppSession.h"
#include "AuthAPIClient.h"
#include "Await.h"
#include "Fixtures.h"
#include "QuorvelApp.h"
#include "RenderBackend.h"
#include "RootTabViewModel.h"
#include "RootViewModel.h"
#include "SlowSecretStore.h"
#include "TestPlatform.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// Shared by startUpOrder's fake reply and by its count of requests, so both name the same
// endpoint.
const QString refreshPath = QStringLiteral("/api/v1/auth/refresh");
} // namespace

class TestAppShell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A keyring that takes its time: the session is not loaded, and the root view shows no first screen,
    // until the tokens are in; it never passes through the guest home.
    void slowKeyringDelaysTheFirstScreenNotTheSession() {
        TestPlatform platform;
        auto slow = std::make_shared<SlowSecretStore>();
        slow->setSecret(QStringLiteral("qvl.device_id"), QStringLiteral("ios-kept"));
        slow->setSecret(QStringLiteral("qvl.access_token"), QStringLiteral("at-stored"));
        slow->setSecret(QStringLiteral("qvl.refresh_token"), QStringLiteral("rt-stored"));
        // Only the secret-store slot of the services is filled here, with the slow store; the
        // other slots are given empty.
        Platform::Override slowStore(Platform::Services{{}, {}, slow, {}, {}, {}});
        // With a token and "Active" the decision is MainGate (see rootDecision), so the one screen
        // change expected below is Launch to MainGate.
        platform.defaults->setString(QStringLiteral("qvl.status"), QStringLiteral("Active"));

        AppSession session;
        QVERIFY(!session.isLoaded());
        QVERIFY(!session.isLoggedIn());
        RootViewModel root;
        QSignalSpy screens(&root, &RootViewModel::screenChanged);
        root.setSession(&session);
        // While the tokens are still coming, the root view shows Launch and has no file to load.
        QCOMPARE(root.screen(), RootViewModel::Screen::Launch);
        QCOMPARE(root.screenFile(), QUrl());
        // Cleared so that only the changes after loading are counted below.
        screens.clear();

        QVERIFY(Await::result(session.waitUntilLoaded()));
        QVERIFY(session.isLoaded());
        QCOMPARE(session.accessToken(), QStringLiteral("at-stored"));
        QCOMPARE(session.refreshToken(), QStringLiteral("rt-stored"));
        QCOMPARE(session.deviceId(), QStringLiteral("ios-kept"));
        QCOMPARE(root.screen(), RootViewModel::Screen::MainGate);
        QCOMPARE(root.screenFile(), RootViewModel::fileOf(RootViewModel::Screen::MainGate));
        // A single change proves the view went from Launch straight to MainGate and never showed
        // GuestHome in between.
        QCOMPARE(screens.count(), 1);
    }

    // A damaged secrets file signs the learner out, and the root view tells them why, once: the next start
    // finds a fresh file and says nothing. A whole file signs in without a word.
    void damagedSecretsToldOnce_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("damaged");
        // Cut off inside a string value, so the file cannot be parsed as JSON.
        QTest::newRow("damaged") << QByteArray("{\"com.quorvel.app.session/qvl.access_token\": \"ab") << true;
        // Keys carry the service prefix ahead of the secret's name, the form the file store reads.
        QTest::newRow("whole") << QByteArray(R"({"com.quorvel.app.session/qvl.access_token": "at",)"
                                             R"( "com.quorvel.app.session/qvl.refresh_token": "rt"})")
                               << false;
    }
    void damagedSecretsToldOnce() {
        QFETCH(QByteArray, content);
        QFETCH(bool, damaged);
        TestPlatform platform;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secrets.json"));
        QFile file(path);
        // The write is checked against the full size, so a short write fails here and not later as
        // a wrong verdict.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        file.close();
        Platform::Override fileStore(
            Platform::Services{{}, {}, std::make_shared<FileSecretStore>(path), {}, {}, {}});
        // Besides silencing the warning, ignoreMessage fails the test if no matching warning
        // appears, so the damaged row also proves the store reports the damage.
        if (damaged)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("damaged; kept as")));

        // Held by pointer so the second start below can replace it with a new session.
        auto session = std::make_unique<AppSession>();
        QVERIFY(Await::result(session->waitUntilLoaded()));
        // A damaged file leaves no tokens, so the learner is signed out; a whole one signs them
        // in.
        QCOMPARE(session->isLoggedIn(), !damaged);
        RootViewModel root;
        root.setSession(session.get());
        // The notice is the message only after a damaged file; a whole file leaves the message
        // empty.
        QCOMPARE(root.message(), damaged ? RootViewModel::secretsLostNotice : QString());

        // Detached before the next line replaces and destroys the session it was given.
        root.setSession(nullptr);
        session = std::make_unique<AppSession>(); // the next start
        QVERIFY(Await::result(session->waitUntilLoaded()));
        RootViewModel next;
        next.setSession(session.get());
        // The second start reads the same path again, and this time no alert is shown.
        QVERIFY(!next.alertVisible());
    }

    // Each screen's file is one of the app's own (the root view and the early load at start both use it).
    void screenFilesExist_data() {
        QTest::addColumn<RootViewModel::Screen>("screen");
        QTest::addColumn<QString>("view");
        QTest::newRow("guest home") << RootViewModel::Screen::GuestHome << "GuestHomeView";
        QTest::newRow("birth month") << RootViewModel::Screen::ProfileBirth << "ProfileBirthView";
        QTest::newRow("main gate") << RootViewModel::Screen::MainGate << "MainGateView";
    }
    void screenFilesExist() {
        QFETCH(RootViewModel::Screen, screen);
        QFETCH(QString, view);
        const QUrl file = RootViewModel::fileOf(screen);
        // For example, Screen::MainGate must map to a file named "MainGateView.qml".
        QCOMPARE(file.fileName(), view + QStringLiteral(".qml"));
        // qrc:/qt/qml/Quorvel/<Module>/<View>.qml, from src/<module>/qml/ (this suite links no module's
        // files).
        const QStringList parts = file.path().split(u'/', Qt::SkipEmptyParts);
        // The resource path must begin qt/qml/Quorvel, the prefix the module's QML files are
        // placed under.
        QCOMPARE(parts.mid(0, 3), QStringList({"qt", "qml", "Quorvel"}));
        // The fourth part, lowercased, names the source folder: a URL ending Quorvel/Home/X.qml is
        // looked for as src/home/qml/X.qml. A path with no fourth part gives an empty folder name
        // and the check below fails.
        const QString source = QStringLiteral(QVL_TEST_DATA_DIR "/../../src/") + parts.value(3).toLower() +
                               QStringLiteral("/qml/") + file.fileName();
        // The looked-for path is printed on failure.
        QVERIFY2(QFile::exists(source), qPrintable(source));
    }

    void tabsAreMadeOnFirstVisit_data() {
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<QVariantList>("visited");
        QTest::addColumn<int>("changes");
        QTest::newRow("a new shell: the first tab only")
            << QList<int>{} << QVariantList{true, false, false, false, false} << 0;
        // Position 3 is newly visited, so one change; the first tab counts as visited from the
        // start.
        QTest::newRow("one visit") << QList<int>{3} << QVariantList{true, false, false, true, false} << 1;
        // 1 and 4 are new, 0 was visited already and the second 1 repeats: two changes, not four.
        QTest::newRow("back and forth counts once")
            << QList<int>{1, 0, 1, 4} << QVariantList{true, true, false, false, true} << 2;
        // Positions 7 and -1 are ignored: nothing is marked and nothing is emitted.
        QTest::newRow("a position out of range")
            << QList<int>{7, -1} << QVariantList{true, false, false, false, false} << 0;
    }
    void tabsAreMadeOnFirstVisit() {
        QFETCH(QList<int>, positions);
        QFETCH(QVariantList, visited);
        QFETCH(int, changes);
        RootTabViewModel tabs;
        QSignalSpy spy(&tabs, &RootTabViewModel::visitedChanged);
        for (int position : positions)
            tabs.selectPosition(position);
        // Indexed by position, one bool per tab, five in all.
        QCOMPARE(tabs.visited(), visited);
        QCOMPARE(spy.count(), changes);
    }

    void renderBackendChoice_data() {
        QTest::addColumn<bool>("userChose");
        QTest::addColumn<bool>("renderNode");
        QTest::addColumn<QString>("glRenderer");
        QTest::addColumn<bool>("software");
        // Without a render node, software is chosen unless the user chose a backend.
        QTest::newRow("no GPU") << false << false << QString() << true;
        QTest::newRow("no GPU, the user's backend") << true << false << QString() << false;
        QTest::newRow("llvmpipe") << false << true << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
        QTest::newRow("softpipe") << false << true << "softpipe" << true;
        // A render node with no renderer string still counts as software.
        QTest::newRow("no context") << false << true << QString() << true;
        QTest::newRow("a real GPU") << false << true << "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)"
                                    << false;
        QTest::newRow("Intel") << false << true << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
        // The user's choice wins even over llvmpipe.
        QTest::newRow("a real GPU, the user's backend") << true << true << "llvmpipe" << false;
    }
    void renderBackendChoice() {
        QFETCH(bool, userChose);
        QFETCH(bool, renderNode);
        QFETCH(QString, glRenderer);
        QFETCH(bool, software);
        const RenderBackend::Choice choice = RenderBackend::choose({userChose, renderNode, glRenderer});
        // Only whether the choice is Software is compared; other choices are not told apart.
        QCOMPARE(choice == RenderBackend::Choice::Software, software);
    }

    void rootDecision_data() {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<std::optional<QString>>("status");
        QTest::addColumn<RootViewModel::Screen>("screen");
        using S = RootViewModel::Screen;
        // Wraps a C string as a present optional, in contrast to an absent one.
        const auto text = [](const char *t) { return std::optional<QString>(QString::fromUtf8(t)); };
        QTest::newRow("signed out") << std::optional<QString>() << std::optional<QString>() << S::GuestHome;
        QTest::newRow("signed out with a pending status")
            << std::optional<QString>() << text("PendingProfile") << S::GuestHome;
        // A present but empty token is treated like no token.
        QTest::newRow("empty token is signed out") << text("") << text("Active") << S::GuestHome;
        QTest::newRow("pending profile") << text("at") << text("PendingProfile") << S::ProfileBirth;
        // Status is compared case-sensitively: "pendingprofile" is not PendingProfile, so the
        // signed-in default MainGate is shown.
        QTest::newRow("status in another case") << text("at") << text("pendingprofile") << S::MainGate;
        QTest::newRow("active") << text("at") << text("Active") << S::MainGate;
        // A signed-in session without any status also goes to MainGate.
        QTest::newRow("no status") << text("at") << std::optional<QString>() << S::MainGate;
    }
    void rootDecision() {
        QFETCH(std::optional<QString>, token);
        QFETCH(std::optional<QString>, status);
        QFETCH(RootViewModel::Screen, screen);
        TestPlatform platform;
        AppSession session;
        session.setAccessToken(token);
        session.setStatus(status);
        RootViewModel model;
        model.setSession(&session);
        QCOMPARE(model.screen(), screen);
    }

    void rootFollowsSignInAndSignOut() {
        TestPlatform platform;
        AppSession session;
        RootViewModel model;
        model.setSession(&session);
        // Connected after setSession, so the initial GuestHome is not counted.
        QSignalSpy spy(&model, &RootViewModel::screenChanged);
        // The token is set before the status, so the view passes through MainGate first, the first
        // of the four changes counted at the end.
        session.setAccessToken(QStringLiteral("at"));
        session.setStatus(QStringLiteral("PendingProfile"));
        QCOMPARE(model.screen(), RootViewModel::Screen::ProfileBirth);
        session.setStatus(QStringLiteral("Active"));
        QCOMPARE(model.screen(), RootViewModel::Screen::MainGate);
        session.signOut();
        QCOMPARE(model.screen(), RootViewModel::Screen::GuestHome);
        QCOMPARE(spy.count(), 4); // main gate, birth month, main gate, guest home
    }

    // A grant stored at sign-in moves the root view once, straight to the account's screen: a new account
    // never builds the signed-in shell on its way to the birth month.
    void signInGrantGoesStraightToItsScreen_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<RootViewModel::Screen>("screen");
        QTest::newRow("new account") << QStringLiteral("PendingProfile")
                                     << RootViewModel::Screen::ProfileBirth;
        QTest::newRow("active account") << QStringLiteral("Active") << RootViewModel::Screen::MainGate;
    }
    void signInGrantGoesStraightToItsScreen() {
        QFETCH(QString, status);
        QFETCH(RootViewModel::Screen, screen);
        TestPlatform platform;
        AppSession session;
        RootViewModel model;
        model.setSession(&session);
        QCOMPARE(model.screen(), RootViewModel::Screen::GuestHome);
        QList<RootViewModel::Screen> shown;
        // Records the screen each time it changes, so the order and number of changes can be
        // compared.
        connect(&model, &RootViewModel::screenChanged, this, [&] { shown << model.screen(); });
        LoginResponse grant;
        grant.accessToken = QStringLiteral("at");
        grant.expiresIn = 3600;
        grant.userId = 7;
        grant.status = status;
        grant.refreshToken = QStringLiteral("rt");
        // The grant sets token and status together, so only one change follows, straight to the
        // status's screen.
        session.storeGrant(grant);
        QVERIFY(session.isLoggedIn());
        QCOMPARE(shown, QList<RootViewModel::Screen>{screen});
    }

    void tabsAndTags() {
        RootTabViewModel tabs;
        QCOMPARE(tabs.tab(), 0);
        QCOMPARE(tabs.currentPosition(), 0);
        const QStringList titles{"首页", "学习", "问答", "发现", "我的"};
        const QStringList symbols{"house", "book", "questionmark.bubble", "sparkles", "person"};
        // Positions map to tags out of order: position 2 (问答) is tag 4, positions 3 and 4 are tags
        // 2 and 3.
        const QList<int> tags{0, 1, 4, 2, 3};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(RootTabViewModel::allTabs()[i].title, titles[i]);
            QCOMPARE(RootTabViewModel::allTabs()[i].symbol, symbols[i]);
            tabs.selectPosition(i);
            QCOMPARE(tabs.tab(), tags[i]);
            QCOMPARE(tabs.currentPosition(), i);
        }
        // Counted after the loop: reselecting the current position 4 and the out-of-range 9 must
        // both emit nothing.
        QSignalSpy spy(&tabs, &RootTabViewModel::tabChanged);
        tabs.selectPosition(4);
        tabs.selectPosition(9);
        QCOMPARE(spy.count(), 0);
    }

    // The window's engine: no file selector looks up each file it loads (the app has no "+selector"
    // variants), and Qt.quit() from QML still ends the application's event loop.
    void windowEngineQuitsWithoutFileSelectors() {
        std::unique_ptr<QQmlEngine> engine = QuorvelApp::makeEngine();
        // The engine's URL interceptors are checked: an empty list means nothing rewrites the URL
        // of each file loaded.
        QVERIFY(engine->urlInterceptors().isEmpty());
        QQmlComponent component(engine.get());
        // A small inline component whose Timer calls Qt.quit() after 10 ms; the qrc URL only gives
        // it a base location.
        component.setData("import QtQml\nQtObject { objectName: \"loaded\"\n"
                          "property Timer t: Timer { interval: 10; running: true; onTriggered: Qt.quit() } }",
                          QUrl(QStringLiteral("qrc:/x/Thing.qml")));
        std::unique_ptr<QObject> object(component.create());
        // On a failed creation the engine's errors are printed.
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->objectName(), QStringLiteral("loaded"));
        QTimer limit; // gone with the test, so it cannot end a later one's loop
        limit.setSingleShot(true);
        // If Qt.quit() never ends the loop, this ends it after 5 s with exit code 1, failing the
        // comparison below.
        connect(&limit, &QTimer::timeout, QCoreApplication::instance(), [] { QCoreApplication::exit(1); });
        limit.start(5000);
        // A zero return shows Qt.quit() from QML reached the application's event loop.
        QCOMPARE(QCoreApplication::exec(), 0); // ended by Qt.quit(), not by the time limit
    }

    void startUpOrder_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<qint64>("expiresIn");
        QTest::addColumn<int>("refreshStatus");
        QTest::addColumn<int>("refreshes");
        QTest::addColumn<bool>("signedInAfter");
        QTest::newRow("signed out: no refresh") << false << qint64(0) << 200 << 0 << false;
        // 601 s left is past the threshold and 600 s is within it, so a refresh is due when expiry
        // is at most 600 s away.
        QTest::newRow("expires later: no refresh") << true << qint64(601) << 200 << 0 << true;
        QTest::newRow("expires soon: refresh") << true << qint64(600) << 200 << 1 << true;
        // A 401 on refresh signs the learner out.
        QTest::newRow("refused refresh signs out") << true << qint64(10) << 401 << 1 << false;
    }
    void startUpOrder() {
        QFETCH(bool, signedIn);
        QFETCH(qint64, expiresIn);
        QFETCH(int, refreshStatus);
        QFETCH(int, refreshes);
        QFETCH(bool, signedInAfter);
        TestPlatform platform;
        AppSession session;
        if (signedIn) {
            session.setAccessToken(QStringLiteral("at0"));
            session.setRefreshToken(QStringLiteral("rt0"));
            // Expiry is set from the fake clock, so "expires in" is exact regardless of how long
            // the test runs.
            session.setAccessExpiresAt(platform.clock->now().addSecs(expiresIn));
        }
        // The refresh reply is delayed, so the checks below can run while the refresh is still
        // pending.
        platform.transport->on(
            "POST", refreshPath,
            FakeTransport::Reply::json(refreshStatus,
                                       refreshStatus == 200 ? Fixtures::json("auth/grant.json") : "{}")
                .after(20));
        // Stubbed so that a sign-out after a refused refresh, if it calls logout, gets an answer.
        platform.transport->on("POST", QStringLiteral("/api/v1/auth/logout"),
                               FakeTransport::Reply::json(204, {}));

        Analytics analytics(std::chrono::hours(1));
        // The task is not awaited yet: the checks below look at the state while startup is still
        // under way.
        auto task = QuorvelApp::startUp(&session, &analytics);
        if (refreshes > 0) {
            // Nothing starts while the refresh is under way.
            QCOMPARE(analytics.queuedCount(), 0);
            QVERIFY(!analytics.isLoopRunning());
        }
        // Blocks until the whole startup has finished, refresh included.
        Await::result(task);

        // The number of refresh requests matches the row: none when signed out or far from expiry,
        // one otherwise.
        QCOMPARE(platform.transport->count(refreshPath), refreshes);
        QCOMPARE(session.isLoggedIn(), signedInAfter);
        QVERIFY(analytics.isLoopRunning());
        // In every row, signed in or out, startup queues exactly one event.
        QCOMPARE(analytics.queuedCount(), 1);
        const Analytics::Event event = analytics.queuedEvents().first();
        QCOMPARE(event.name, QStringLiteral("app_open"));
        // The event is app_open with the single property source=launch.
        QCOMPARE(event.props,
                 (QHash<QString, QString>{{QStringLiteral("source"), QStringLiteral("launch")}}));
    }
};

// Runs with a QCoreApplication and no GUI application; the engine test uses that application's
// event loop.
QTEST_GUILESS_MAIN(TestAppShell)
#include "tst_appshell.moc"
