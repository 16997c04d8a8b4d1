/*
 * Builds robot views offscreen from their module types with chosen initial properties, shows each
 * in its own window and waits for it to settle. When the harness reports a screenshot folder, it
 * also saves pictures of inline QML scenes that arrange the views. Each data row pairs a type name
 * with a Properties function that gets the shared AppSession, so a row can also change session
 * state. create() or createInline() compiles and instantiates the view, and Shown::show parents it
 * into a window: items are sized to the window, and popups are opened over it. One TestPlatform,
 * AppSession and QQmlEngine are built in initTestCase and shared by every test, and each test that
 * turns on dark mode turns it off again afterwards.
 */
#include "AppSession.h"
#include "MotionSettings.h"
#include "PageSuite.h"
#include "RobotStore.h"
#include "SpeechPlayer.h"
#include "TestPlatform.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <functional>
#include <memory>

// Loads every robot view offscreen and fails on any QML warning. With QVL_SCREENSHOT_DIR naming a folder, it
// also saves pictures of the views there (avatar in every shape and mood, banner, stage, settings sheet).

namespace {

using Properties = std::function<QVariantMap(AppSession &)>;

// Resolved through the harness and returned as a string, so the call sites wrap it back into a
// QUrl.
QString moduleFile(const QString &type) {
    return QmlHarness::moduleUrl(type).toString();
}

// A window showing `root`, sized to it.
struct Shown {
    // Each Shown gets a fresh window. Because object is declared after window, it is destroyed
    // first, so the view never outlives the window it is parented into.
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    std::unique_ptr<QObject> object;

    // Takes ownership of created even when it returns false. It returns false for null and for a
    // non-item without an open() method, and otherwise reports whether the window was exposed.
    bool show(QObject *created, QSize size = {}) {
        object.reset(created);
        if (!created)
            return false;
        auto *item = qobject_cast<QQuickItem *>(created);
        if (!item) {
            // A sheet: opened over the window, as a presenter shows it, a phone-sized window by default.
            if (created->metaObject()->indexOfMethod("open()") < 0)
                return false;
            window->resize(size.isEmpty() ? QSize(430, 800) : size);
            // Setting a popup's parent to the content item places it over this window before
            // open() is called.
            created->setProperty("parent", QVariant::fromValue(window->contentItem()));
            QMetaObject::invokeMethod(created, "open");
            window->setColor(Qt::white);
            window->show();
            return QTest::qWaitForWindowExposed(window.get());
        }
        item->setParentItem(window->contentItem());
        // An empty size falls back to the implicit size, with each side raised to at least 10 px:
        // an implicit 0 by 24 becomes a 10 by 24 window.
        if (size.isEmpty())
            size = QSize(int(std::max(item->implicitWidth(), 10.0)),
                         int(std::max(item->implicitHeight(), 10.0)));
        window->resize(size);
        item->setSize(size);
        window->setColor(Qt::white);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
};

// QVERIFY2 returns only from this helper, so a failed save is recorded while the caller goes on.
void saveShot(QQuickWindow &window, const QString &name) {
    if (QmlHarness::screenshotFolder().isEmpty())
        return;
    // Every saved file name is prefixed with "robot-", for example "robot-banner-stage-dark".
    QVERIFY2(QmlHarness::saveScreenshot(window, QStringLiteral("robot-") + name), qPrintable(name));
}

} // namespace

// Registers the std::function type so QTest::addColumn<Properties> and QFETCH can carry it through
// the data table.
Q_DECLARE_METATYPE(Properties)

class TestRobotViews : public QmlHarness::PageSuite {
    Q_OBJECT

    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<AppSession> m_session;
    // Parented to the suite, but deleted explicitly in cleanupTestCase before the base cleanup
    // runs.
    QQmlEngine *m_engine = nullptr;

    // Logs the component's error text and returns null on a compile or creation error. On success
    // the caller owns the object, and the initial properties are in place before its bindings
    // first evaluate.
    QObject *create(const QUrl &url, const QVariantMap &properties) {
        QQmlComponent component(m_engine, url);
        if (component.isError()) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        QObject *object = component.createWithInitialProperties(properties);
        if (!object)
            qWarning().noquote() << component.errorString();
        return object;
    }

    QObject *createInline(const QByteArray &qml, const QVariantMap &properties) {
        QQmlComponent component(m_engine);
        // The URL only serves as the base for resolving names and as the source shown in error
        // messages, so no file has to exist at that path.
        component.setData(qml, QUrl(QStringLiteral("qrc:/tests/Scene.qml")));
        if (component.isError()) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        QObject *object = component.createWithInitialProperties(properties);
        if (!object)
            qWarning().noquote() << component.errorString();
        return object;
    }

private Q_SLOTS:
    // The base suite is set up first. The platform and its fallback are installed before the
    // session and the engine, so any request made while a view loads gets a reply.
    void initTestCase() {
        PageSuite::initTestCase();
        m_platform = std::make_unique<TestPlatform>();
        // No catalog request of a view may reach a network in this suite.
        m_platform->transport->fallback = [](const HttpRequest &) {
            // Any request without a scripted reply gets a 503 answer with a JSON body.
            return FakeTransport::Reply::json(503, R"({"message":"offline"})");
        };
        m_session = std::make_unique<AppSession>();
        m_engine = new QQmlEngine(this);
        // Lets the imports such as Quorvel.Ui and Quorvel.Robots resolve from the embedded
        // resources.
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The engine is handed to the base suite's watch().
        watch(*m_engine);
    }
    void cleanupTestCase() {
        delete m_engine;
        m_engine = nullptr;
        PageSuite::cleanupTestCase();
    }

    void loadsWithoutWarnings_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Properties>("properties");
        // This row reads first(), the stage row reads robots[1], and the banner scene reads
        // robots[3], so the built-in catalog must hold at least four robots.
        QTest::newRow("RobotAvatarView") << "RobotAvatarView" << Properties([](AppSession &) {
            return QVariantMap{{"robot", QVariant::fromValue(RobotStore::builtInCatalog().robots.first())},
                               {"size", 78}};
        });
        QTest::newRow("RobotSceneBanner") << "RobotSceneBanner" << Properties([](AppSession &session) {
            return QVariantMap{{"scene", "learning"}, {"session", QVariant::fromValue(&session)}};
        });
        QTest::newRow("RobotSceneBanner compact with bubble")
            << "RobotSceneBanner" << Properties([](AppSession &session) {
                   return QVariantMap{{"scene", "practice"},
                                      {"compact", true},
                                      {"mood", 3},
                                      {"bubble", "先想想题目问的是什么"},
                                      {"session", QVariant::fromValue(&session)}};
               });
        QTest::newRow("RobotStage full") << "RobotStage" << Properties([](AppSession &) {
            return QVariantMap{{"robot", QVariant::fromValue(RobotStore::builtInCatalog().robots.first())},
                               {"name", "小岚"},
                               {"mood", 2},
                               {"status", "正在说话…"},
                               {"languageLabel", "中文"},
                               {"languageFull", "中文（普通话）"}};
        });
        QTest::newRow("RobotStage compact") << "RobotStage" << Properties([](AppSession &) {
            return QVariantMap{{"robot", QVariant::fromValue(RobotStore::builtInCatalog().robots[1])},
                               {"name", "算算"},
                               {"compact", true},
                               {"status", "在线 · 先给思路，不直接给答案"},
                               {"languageLabel", "EN"},
                               {"languageFull", "English"}};
        });
        // This row switches the shared session to dark mode as a side effect, and
        // loadsWithoutWarnings switches it back.
        QTest::newRow("ChatBackdrop") << "ChatBackdrop" << Properties([](AppSession &session) {
            session.setDarkMode(true);
            return QVariantMap{{"tint", QColor(0x3B, 0x7B, 0xE0)}};
        });
        QTest::newRow("RobotSettingsSheet") << "RobotSettingsSheet" << Properties([](AppSession &session) {
            return QVariantMap{{"scene", "companion"}, {"session", QVariant::fromValue(&session)}};
        });
        QTest::newRow("PressScaleStyle")
            << "PressScaleStyle" << Properties([](AppSession &) { return QVariantMap{}; });
    }
    void loadsWithoutWarnings() {
        QFETCH(QString, type);
        QFETCH(Properties, properties);
        Shown shown;
        // The properties function runs here, inside the test, so any session change it makes
        // happens just before creation. A null from create() makes show() fail.
        QVERIFY(shown.show(create(QUrl(moduleFile(type)), properties(*m_session))));
        QVERIFY(QmlHarness::waitAtRest(*shown.window));
        // The view is destroyed before the session returns to light mode, so the reset reaches no
        // live view.
        shown.object.reset();
        m_session->setDarkMode(false);
    }

    // Every robot of the built-in catalog (all three shapes, all five accessories) in every mood, at a moment
    // when the eyes are open and the waving arm is up.
    void avatarGallery() {
        // Four cells per robot, so each grid row is one robot. The cell index gives the robot
        // (index / 4) and the mood (index % 4): for example, index 9 is the third robot in mood 1,
        // labelled "thinking".
        const QByteArray qml = R"(
import QtQuick
import Quorvel.Ui
import Quorvel.Robots
Rectangle {
    id: root
    property var robots: []
    property real moment: 0
    property bool still: false
    color: "white"
    implicitWidth: grid.implicitWidth + 32
    implicitHeight: grid.implicitHeight + 32
    Grid {
        id: grid
        x: 16; y: 16
        columns: 4
        spacing: 12
        Repeater {
            model: root.robots.length * 4
            Column {
                required property int index
                spacing: 2
                RobotAvatarView {
                    robot: root.robots[Math.floor(parent.index / 4)]
                    mood: parent.index % 4
                    size: 110
                    frameTime: root.moment
                    reduceMotion: root.still
                }
                Text {
                    text: root.robots[Math.floor(parent.index / 4)].name + " " + root.robots[Math.floor(parent.index / 4)].shape + " " + ["idle", "thinking", "speaking", "waving"][parent.index % 4]
                    font.pixelSize: 11
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
)";
        // The robots go in as QVariant-wrapped RobotCharacter values, so root.robots[i] in QML
        // reads their fields.
        QVariantList robots;
        for (const RobotCharacter &robot : RobotStore::builtInCatalog().robots)
            robots << QVariant::fromValue(robot);
        // sin(8t) = 1 (wave up), sin(11t)cos(4.3t) large (mouth open), fmod(t, 3.6) > 0.15 (eyes open).
        const double moment = M_PI / 16;
        // The same frozen moment is shot twice: once animated and once with reduceMotion set.
        for (const bool still : {false, true}) {
            Shown shown;
            QVERIFY(
                shown.show(createInline(qml, {{"robots", robots}, {"moment", moment}, {"still", still}})));
            saveShot(*shown.window, still ? QStringLiteral("avatar-gallery-reduce-motion")
                                          : QStringLiteral("avatar-gallery"));
        }
    }

    // The banner in its two sizes and with a caller's bubble, light and dark; the stage in both layouts over
    // the chat backdrop.
    void bannerAndStageShots() {
        // Uses robots 0, 1 and 3 and a fixed frameTime of 0.5, so both shots show the same frame.
        // The backdrop takes the second robot's color.
        const QByteArray qml = R"(
import QtQuick
import Quorvel.Ui
import Quorvel.Robots
Rectangle {
    id: root
    property var session
    property var robots: []
    color: Theme.groupedBackground
    implicitWidth: 840
    implicitHeight: 660
    ChatBackdrop {
        anchors.fill: parent
        tint: root.robots[1].color
    }
    Column {
        id: column
        x: 16; y: 16
        width: 404
        spacing: 18
        RobotSceneBanner { width: parent.width; scene: "learning"; compact: true; session: root.session }
        RobotSceneBanner { width: parent.width; scene: "practice"; compact: true; mood: RobotMood.Waving; session: root.session }
        RobotSceneBanner { width: parent.width; scene: "home"; session: root.session }
        RobotSceneBanner { width: parent.width; scene: "wrongbook"; bubble: "这道题错在第二步：移项时忘了变号。我们先把第二步重新写一遍，再检查结果。"; session: root.session }
    }
    Column {
        x: 436; y: 16
        width: 388
        spacing: 24
        RobotStage { width: parent.width; robot: root.robots[0]; name: "小岚"; mood: RobotMood.Speaking; status: "正在说话…"; languageLabel: "中文"; languageFull: "中文（普通话）"; frameTime: 0.5 }
        RobotStage { width: parent.width; robot: root.robots[1]; name: "算算"; compact: true; status: "在线 · 先给思路，不直接给答案"; languageLabel: "EN"; languageFull: "English"; frameTime: 0.5 }
        RobotStage { width: parent.width; robot: root.robots[3]; name: "考考"; compact: true; mood: RobotMood.Thinking; status: "正在思考…"; languageLabel: "粤语"; languageFull: "粤语"; frameTime: 0.5 }
    }
}
)";
        QVariantList robots;
        for (const RobotCharacter &robot : RobotStore::builtInCatalog().robots)
            robots << QVariant::fromValue(robot);
        for (const bool dark : {false, true}) {
            // Set before creation, so the scene is built in the chosen scheme.
            m_session->setDarkMode(dark);
            Shown shown;
            QVERIFY(shown.show(
                createInline(qml, {{"session", QVariant::fromValue(m_session.get())}, {"robots", robots}})));
            saveShot(*shown.window,
                     dark ? QStringLiteral("banner-stage-dark") : QStringLiteral("banner-stage"));
        }
        m_session->setDarkMode(false);
    }

    // The sheet as it first shows, in the dark scheme, and after the chat switched to English with a catalog
    // that reports its models; then with the voice menu open.
    void settingsSheetShots() {
        // The shared store is changed below and restored at the end, so later tests see its
        // defaults again.
        RobotStore &store = RobotStore::shared();
        // A QVERIFY inside this lambda returns only from the lambda. A failure is still recorded,
        // but it skips the act and the screenshot for that shot.
        const auto show = [&](const QString &name, bool dark,
                              const std::function<void(QObject &)> &act = {}) {
            m_session->setDarkMode(dark);
            Shown shown;
            QVERIFY(shown.show(create(QUrl(moduleFile("RobotSettingsSheet")),
                                      {{"scene", "learning"},
                                       {"session", QVariant::fromValue(m_session.get())},
                                       {"frameTime", 0.2}}),
                               QSize(430, 800)));
            QVERIFY(QmlHarness::waitAtRest(*shown.window)); // the sheet has risen
            if (act)
                act(*shown.object);
            saveShot(*shown.window, name);
        };
        show(QStringLiteral("settings-sheet"), false);
        show(QStringLiteral("settings-sheet-dark"), true);

        // Works on a copy of the built-in catalog. Changing languages[1] requires at least two
        // languages.
        RobotCatalog english = RobotStore::builtInCatalog();
        english.languages[1].label = QStringLiteral("English (US)");
        english.models = RobotCatalog::Models{true, false};
        // The catalog is registered under en-US before that language is made active.
        store.setCatalog(QStringLiteral("en-US"), english);
        store.setActiveLanguage(QStringLiteral("en-US"));
        store.setVoice(QStringLiteral("calm_teacher"));
        show(QStringLiteral("settings-sheet-english"), false);
        show(QStringLiteral("settings-sheet-voice-menu"), false, [](QObject &sheet) {
            // A tap on the voice row's trailing side opens the rows.
            auto *row = sheet.findChild<QQuickItem *>(QStringLiteral("voicePicker"));
            QVERIFY(row);
            // The click lands 50 px inside the row's right edge, halfway down, converted to scene
            // coordinates for the window.
            QTest::mouseClick(row->window(), Qt::LeftButton, {},
                              row->mapToScene(QPointF(row->width() - 50, row->height() / 2)).toPoint());
            // The menu is looked up by object name among the row's descendants.
            auto *menu = row->findChild<QObject *>(QStringLiteral("pickerMenu"));
            QVERIFY(menu);
            // Polls until the menu reports that it is opened.
            QTRY_VERIFY(menu->property("opened").toBool());
        });
        // Restores the active language and the voice on the shared store, then the light scheme.
        store.resetActiveLanguage();
        store.setVoice(std::nullopt);
        m_session->setDarkMode(false);
    }
};

QTEST_MAIN(TestRobotViews)
#include "tst_robotviews.moc"
