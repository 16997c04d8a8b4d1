/*
 * Puts the companion chat's QML types in real QQuickWindows and drives them with synthetic mouse
 * and key events. One QQmlEngine, created in initTestCase and registered with PageSuite through
 * watch, serves every test. create loads a module type by URL, and createInline compiles QML text;
 * both log the component error and return null when creation fails. Shown owns the created object
 * and its window: it parents items to the window's content item, or gives other objects that item
 * as their parent and calls their open. TestPlatform and the session live for the whole test case,
 * and init only clears the recorded requests.
 */
#include "Analytics.h"
#include "AppSession.h"
#include "ChatStrings.h"
#include "CompanionEvent.h"
#include "MotionSettings.h"
#include "PageSuite.h"
#include "RobotCatalog.h"
#include "RobotStore.h"
#include "TestPlatform.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <functional>
#include <memory>

// Loads the chat's typing dots, citation card, settings sheet and heart picture offscreen, fails on any QML
// warning, and drives them as the learner does. With QVL_SCREENSHOT_DIR naming a folder it saves pictures of
// the card (folded and open), the dots and the heart, and the sheet (as it opens, and after a failed save).

namespace {

using Properties = std::function<QVariantMap(AppSession &)>;

// Fills only index, title, source and snippet; any other Citation members keep their defaults.
Citation citation(qint64 index, const QString &title, const QString &source, const QString &snippet) {
    Citation c;
    c.index = index;
    c.title = title;
    c.source = source;
    c.snippet = snippet;
    return c;
}

// Three entries, so the card reports a count of 3. The second has an empty title and a link as its
// source, which covers a card row without a title.
QVariantList sampleCitations() {
    return {
        QVariant::fromValue(citation(1, "一元一次方程的解法", "人教版数学七年级上册 3.3",
                                     "解一元一次方程的一般步骤：去分母、去括号、移项、合并同类项、系数化为"
                                     "1。每一步都要依据等式的性质，移项时要变号。")),
        QVariant::fromValue(citation(2, "", "https://example.org/notes/equations",
                                     "Moving a term across the equals sign changes its sign.")),
        QVariant::fromValue(citation(3, "等式的性质", "课本 P83",
                                     "等式两边同时加上（或减去）同一个数，"
                                     "结果仍相等。"))};
}

// A window showing `created`, sized to it; a sheet is opened over a phone-sized window.
struct Shown {
    // Declared before object, so object is destroyed first: members are destroyed in reverse order
    // of declaration, and the shown object never outlives its window.
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    std::unique_ptr<QObject> object;

    // Takes ownership even of a null object and returns false for it, so the caller's QVERIFY
    // fails.
    bool show(QObject *created, QSize size = {}) {
        object.reset(created);
        if (!created)
            return false;
        window->setColor(Qt::white);
        auto *item = qobject_cast<QQuickItem *>(created);
        // An object that is not a QQuickItem, such as the settings sheet, gets its parent property
        // and an open call, and a phone-sized window of 430×800 unless a size is given.
        if (!item) {
            window->resize(size.isEmpty() ? QSize(430, 800) : size);
            created->setProperty("parent", QVariant::fromValue(window->contentItem()));
            QMetaObject::invokeMethod(created, "open");
            window->show();
            return QTest::qWaitForWindowExposed(window.get());
        }
        item->setParentItem(window->contentItem());
        // Without a given size, the window takes the item's implicit size with a minimum of 10×10,
        // so an item with zero implicit size still gives a window that can be exposed. TypingDots,
        // for example, yields 31×20.
        if (size.isEmpty())
            size = QSize(int(std::max(item->implicitWidth(), 10.0)),
                         int(std::max(item->implicitHeight(), 10.0)));
        window->resize(size);
        item->setSize(size);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
};

// Does nothing unless a screenshot folder is configured. The name is prefixed, so "citation-card"
// is saved as "companion-citation-card".
void saveShot(QQuickWindow &window, const QString &name) {
    if (QmlHarness::screenshotFolder().isEmpty())
        return;
    QVERIFY2(QmlHarness::saveScreenshot(window, QStringLiteral("companion-") + name), qPrintable(name));
}

// Keys typed into the focused field (QTest has keyClicks for widgets only).
void typeText(QWindow &window, const char *text) {
    // Each byte is sent as one key click to the window, which delivers it to the focused item, so
    // only ASCII text is meaningful here.
    for (const char *c = text; *c; ++c)
        QTest::keyClick(&window, *c);
}

// Clicks the item's centre, mapped to scene coordinates. It returns false for a null item or one
// that is not in a window.
bool clickItem(QQuickItem *item) {
    if (!item || !item->window())
        return false;
    QTest::mouseClick(item->window(), Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    return true;
}

} // namespace

// Lets a std::function building properties from the session travel as a data column.
Q_DECLARE_METATYPE(Properties)

class TestCompanionViews : public QmlHarness::PageSuite {
    Q_OBJECT

    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<AppSession> m_session;
    // Parented to the test object, but deleted explicitly in cleanupTestCase before PageSuite's
    // own cleanup runs.
    QQmlEngine *m_engine = nullptr;

    QObject *create(const QString &type, const QVariantMap &properties) {
        QQmlComponent component(m_engine, QmlHarness::moduleUrl(type));
        QObject *object = component.isError() ? nullptr : component.createWithInitialProperties(properties);
        if (!object)
            qWarning().noquote() << component.errorString();
        return object;
    }
    // The base URL gives the inline QML a location for resolving relative references.
    QObject *createInline(const QByteArray &qml, const QVariantMap &properties = {}) {
        QQmlComponent component(m_engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/tests/Scene.qml")));
        QObject *object = component.isError() ? nullptr : component.createWithInitialProperties(properties);
        if (!object)
            qWarning().noquote() << component.errorString();
        return object;
    }

private Q_SLOTS:
    // PageSuite is set up first. The import path lets the Quorvel modules and the test types
    // resolve from resources.
    void initTestCase() {
        PageSuite::initTestCase();
        m_platform = std::make_unique<TestPlatform>();
        m_session = std::make_unique<AppSession>();
        m_session->setAccessToken(QStringLiteral("tok"));
        m_engine = new QQmlEngine(this);
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        watch(*m_engine);
    }
    void cleanupTestCase() {
        delete m_engine;
        m_engine = nullptr;
        PageSuite::cleanupTestCase();
    }
    // Only the requests are cleared, so requestsTo counts this test's calls alone.
    void init() {
        PageSuite::init();
        m_platform->transport->requests.clear();
    }

    void loadsWithoutWarnings_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Properties>("properties");
        // The properties are a function so that rows needing the session take it from the fixture
        // when the row runs.
        QTest::newRow("TypingDots") << "TypingDots" << Properties([](AppSession &) { return QVariantMap{}; });
        QTest::newRow("CitationCard") << "CitationCard" << Properties([](AppSession &) {
            return QVariantMap{{"items", sampleCitations()}, {"title", "参考资料"}};
        });
        QTest::newRow("CitationCard empty") << "CitationCard" << Properties([](AppSession &) {
            return QVariantMap{{"title", "参考资料"}};
        });
        QTest::newRow("CompanionSettingsSheet") << "CompanionSettingsSheet" << Properties([](AppSession &s) {
            return QVariantMap{{"session", QVariant::fromValue(&s)},
                               {"current", QVariantMap{{"persona", "cheerful"}, {"name", "小星"}}}};
        });
        // Checks that the sheet also loads without any current settings.
        QTest::newRow("CompanionSettingsSheet without settings")
            << "CompanionSettingsSheet" << Properties([](AppSession &s) {
                   return QVariantMap{{"session", QVariant::fromValue(&s)}};
               });
        QTest::newRow("IconHeart") << "IconHeart" << Properties([](AppSession &) { return QVariantMap{}; });
    }
    // Each row has to load, show, and settle with waitAtRest while the PageSuite watch records any
    // warning.
    void loadsWithoutWarnings() {
        QFETCH(QString, type);
        QFETCH(Properties, properties);
        Shown shown;
        QVERIFY(shown.show(create(type, properties(*m_session))));
        QVERIFY(QmlHarness::waitAtRest(*shown.window));
        shown.object.reset();
    }

    // The dots run on the robots' clock only while seen and not at all with reduced motion, and are named
    // "thinking" in the robot language in effect.
    void typingDotsClockAndName() {
        // The shared store is changed below and reset at the end, because other tests use it too.
        RobotStore &store = RobotStore::shared();
        Shown shown;
        QVERIFY(shown.show(create(QStringLiteral("TypingDots"), {}), QSize(60, 30)));
        QObject &dots = *shown.object;
        // The expected implicit size of the dots.
        QCOMPARE(dots.property("implicitWidth").toDouble(), 31.0);
        QCOMPARE(dots.property("implicitHeight").toDouble(), 20.0);
        // QTRY is needed because the animation starts only after the window is exposed.
        QTRY_VERIFY(dots.property("animating").toBool());

        // The app's setting, changed from C++, reaches the view (one instance for C++ and QML).
        MotionSettings::shared().setReduceMotion(true);
        // The change arrives synchronously, without an event-loop pass.
        QVERIFY(dots.property("reduceMotion").toBool());
        QVERIFY(!dots.property("animating").toBool());
        MotionSettings::shared().setReduceMotion(false);
        QTRY_VERIFY(dots.property("animating").toBool());
        // Hiding the item stops the clock, and showing it again restarts it.
        qobject_cast<QQuickItem *>(&dots)->setVisible(false);
        QVERIFY(!dots.property("animating").toBool());
        qobject_cast<QQuickItem *>(&dots)->setVisible(true);
        QTRY_VERIFY(dots.property("animating").toBool());
        // A still picture has no clock.
        dots.setProperty("frameTime", 0.3);
        QVERIFY(!dots.property("animating").toBool());

        const auto accessibleName = [&] { return dots.property("accessibleLabel").toString(); };
        // The accessible label follows ChatStrings for the language in effect. After the switch to
        // en-US, resetActiveLanguage restores the shared store for later tests.
        QCOMPARE(accessibleName(), ChatStrings::forLanguage(store.languageInEffect()).statusThinking);
        store.setActiveLanguage(QStringLiteral("en-US"));
        QCOMPARE(accessibleName(), ChatStrings::forLanguage(QStringLiteral("en-US")).statusThinking);
        store.resetActiveLanguage();
    }

    // A tap on the header opens the card (recorded with the count) and shows the snippets; a second folds it.
    void citationCardOpensAndFolds() {
        Analytics &analytics = Analytics::shared();
        // The analytics queue is shared, so the test compares against the count before the card
        // opened.
        const int before = analytics.queuedCount();
        Shown shown;
        QVERIFY(shown.show(
            create(QStringLiteral("CitationCard"), {{"items", sampleCitations()}, {"title", "参考资料"}}),
            QSize(320, 400)));
        auto *card = qobject_cast<QQuickItem *>(shown.object.get());
        // Shown sized the item to the 320×400 window, so the card is set back to its implicit size
        // for a true folded picture.
        card->setSize(QSizeF(card->implicitWidth(), card->implicitHeight()));
        const double folded = card->implicitHeight();
        QCOMPARE(card->property("expanded").toBool(), false);
        saveShot(*shown.window, QStringLiteral("citation-card"));

        QVERIFY(clickItem(QmlHarness::findItem(card, QStringLiteral("citationHeader"))));
        QVERIFY(card->property("expanded").toBool());
        // Opening animates the implicit height, which has to grow by more than 60 before the check
        // passes.
        QTRY_VERIFY(card->implicitHeight() > folded + 60);
        QCOMPARE(analytics.queuedCount(), before + 1);
        QCOMPARE(analytics.queuedEvents().last().name, QStringLiteral("citation_open"));
        // The count is recorded as the string "3", one for each sample citation.
        QCOMPARE(analytics.queuedEvents().last().props.value(QStringLiteral("count")), QStringLiteral("3"));
        QVERIFY(QmlHarness::waitAtRest(*shown.window)); // the card has finished opening
        // Re-sized so that the saved picture shows the whole opened card.
        card->setHeight(card->implicitHeight());
        saveShot(*shown.window, QStringLiteral("citation-card-open"));

        QVERIFY(clickItem(QmlHarness::findItem(card, QStringLiteral("citationHeader"))));
        QVERIFY(!card->property("expanded").toBool());
        QTRY_COMPARE(card->implicitHeight(), folded);
        // Folding the card queues no further event.
        QCOMPARE(analytics.queuedCount(), before + 1);
    }

    // The heart, the dots and both card states side by side, light and dark.
    void gallery() {
        // Two cards are shown; the second calls toggle on completion so that the open state
        // appears next to the folded one.
        const QByteArray qml = R"(
import QtQuick
import Quorvel.Ui
import Quorvel.Companion
Rectangle {
    id: root
    property var items: []
    color: Theme.groupedBackground
    implicitWidth: 800
    implicitHeight: 380
    Row {
        x: 16; y: 16
        spacing: 16
        Column {
            spacing: 16
            Row {
                spacing: 10
                IconHeart { objectName: "heart" }
                Text { anchors.verticalCenter: parent.verticalCenter; text: "需要帮助吗"; font.pixelSize: 17; font.weight: Font.Black; color: Qt.rgba(0.61, 0.24, 0.12, 1) }
            }
            IconHeart { size: 88 }
            Rectangle {
                width: dots.width + 30; height: dots.height + 24; radius: 20
                color: Theme.secondaryGroupedBackground
                TypingDots { id: dots; anchors.centerIn: parent; frameTime: 0.16 }
            }
        }
        CitationCard { items: root.items; title: "参考资料" }
        CitationCard { id: open; items: root.items; title: "参考资料"; Component.onCompleted: open.toggle() }
    }
}
)";
        // Runs in light and then dark mode, then restores light mode so later tests render as
        // before.
        for (const bool dark : {false, true}) {
            m_session->setDarkMode(dark);
            Shown shown;
            QVERIFY(shown.show(createInline(qml, {{"items", sampleCitations()}})));
            auto *heart = QmlHarness::findItem(qobject_cast<QQuickItem *>(shown.object.get()), "heart");
            QVERIFY(heart);
            QTRY_COMPARE(heart->property("status").toInt(), 1); // Image.Ready: the SVG is in the resources
            QVERIFY(QmlHarness::waitAtRest(*shown.window));
            saveShot(*shown.window,
                     dark ? QStringLiteral("chat-extras-dark") : QStringLiteral("chat-extras"));
        }
        m_session->setDarkMode(false);
    }

    // The sheet as the learner uses it: it opens on the stored choice, a row tap moves the check, typing is
    // cut at eight characters, a failed save shows its text under the name (the button reading "保存中…" and
    // disabled meanwhile), editing the name removes it, and a save that works hands the stored settings up.
    void settingsSheet() {
        // Two replies are scripted for the same PUT. The test expects the first save to get the
        // 500, delayed 80 ms so the busy state can be seen, and the second save to get the 200.
        m_platform->transport->on("PUT", QStringLiteral("/api/v1/me/companion"),
                                  FakeTransport::Reply::json(500, R"({"code":"E"})").after(80));
        m_platform->transport->on(
            "PUT", QStringLiteral("/api/v1/me/companion"),
            FakeTransport::Reply::json(200, R"({"persona":"cheerful","name":"小星abc"})"));
        Shown shown;
        // The stored persona is strict, which is the row named personaRow2.
        QVERIFY(shown.show(create(QStringLiteral("CompanionSettingsSheet"),
                                  {{"session", QVariant::fromValue(m_session.get())},
                                   {"current", QVariantMap{{"persona", "strict"}, {"name", "小星"}}}}),
                           QSize(430, 800)));
        QObject &sheet = *shown.object;
        QQuickItem *content = shown.window->contentItem();
        QVERIFY(QmlHarness::waitAtRest(*shown.window)); // the sheet rises
        saveShot(*shown.window, QStringLiteral("settings-sheet"));

        const auto find = [&](const QString &name) { return QmlHarness::findItem(content, name, true); };
        QVERIFY(find(QStringLiteral("personaRow2"))->property("selected").toBool());
        QVERIFY(!find(QStringLiteral("personaRow0"))->property("selected").toBool());
        QVERIFY(clickItem(find(QStringLiteral("personaRow0"))));
        QVERIFY(find(QStringLiteral("personaRow0"))->property("selected").toBool());
        QVERIFY(!find(QStringLiteral("personaRow2"))->property("selected").toBool());

        QQuickItem *field = find(QStringLiteral("nameField"));
        QVERIFY(clickItem(field));
        QTRY_VERIFY(field->hasActiveFocus());
        // Puts the cursor after the two ideographs. Of the seven letters typed only six fit, since
        // 2 + 6 = 8, so the g is dropped.
        field->setProperty("cursorPosition", 2);
        typeText(*shown.window, "abcdefg");
        QCOMPARE(field->property("text").toString(), QStringLiteral("小星abcdef"));
        // Three backspaces remove f, e and d, which leaves 小星abc.
        QTest::keyClick(shown.window.get(), Qt::Key_Backspace);
        QTest::keyClick(shown.window.get(), Qt::Key_Backspace);
        QTest::keyClick(shown.window.get(), Qt::Key_Backspace);
        QCOMPARE(field->property("text").toString(), QStringLiteral("小星abc"));

        // The old string-based connect is used because the sheet is a QML object whose
        // saved(QVariant) signal has no C++ member pointer.
        QSignalSpy saved(&sheet, SIGNAL(saved(QVariant)));
        QQuickItem *confirm = find(QStringLiteral("sheetConfirmButton"));
        QVERIFY(clickItem(confirm));
        // While saving, the confirm button is disabled and shows the saving text, but the close
        // button stays usable.
        QVERIFY(!confirm->isEnabled());
        QCOMPARE(confirm->property("text").toString(), QStringLiteral("保存中…"));
        QVERIFY(find(QStringLiteral("sheetCloseButton"))->isEnabled());
        // Becomes enabled again once the delayed 500 has been handled, and the error is then shown
        // under the name.
        QTRY_VERIFY(confirm->isEnabled());
        QQuickItem *error = find(QStringLiteral("nameError"));
        QVERIFY(error);
        QCOMPARE(error->property("text").toString(), QStringLiteral("保存失败（500）"));
        QCOMPARE(saved.count(), 0);
        saveShot(*shown.window, QStringLiteral("settings-sheet-error"));

        // A persona tap leaves the error; a key in the field removes it.
        QVERIFY(clickItem(find(QStringLiteral("personaRow1"))));
        QVERIFY(find(QStringLiteral("nameError")));
        QVERIFY(clickItem(field));
        QTest::keyClick(shown.window.get(), Qt::Key_Backspace);
        // The backspace removed the c and, with it, the error; typing c again restores 小星abc for
        // the second save.
        QVERIFY(!find(QStringLiteral("nameError")));
        typeText(*shown.window, "c");

        QVERIFY(clickItem(confirm));
        QTRY_COMPARE(saved.count(), 1);
        // The saved map is the reply's settings, not what was sent.
        QCOMPARE(saved.first().first().toMap(), (QVariantMap{{"persona", "cheerful"}, {"name", "小星abc"}}));
        const QList<HttpRequest> sent =
            m_platform->transport->requestsTo(QStringLiteral("/api/v1/me/companion"));
        QCOMPARE(sent.size(), 2);
        // The body was sent with persona calm (row 1). It is compared as bytes, with the keys in
        // alphabetical order as QJsonObject writes them.
        QCOMPARE(sent.last().body, QByteArray(R"({"name":"小星abc","persona":"calm"})"));
        // Saving never closes the sheet: the presenter does.
        QVERIFY(sheet.property("opened").toBool());
    }

    // While a reply is read aloud its speak icon breathes; when the reading stops the icon is whole again,
    // wherever in a breath it was.
    void speakIconWholeAfterReading() {
        // A QtObject stands in for the chat that ChatBubble reads, and toggleSpeech records its
        // arguments in spoken.
        const QByteArray qml = R"(
import QtQuick
import Quorvel.Companion
Item {
    id: root
    property var strings
    property var robot
    property alias chat: chat
    QtObject {
        id: chat
        property string speakingId
        property var strings: root.strings
        property var robot: root.robot
        property color robotColor: "teal"
        property string scene: "learning"
        property var spoken: []
        function toggleSpeech(text, id, scene) { spoken = [text, id, scene] }
    }
    ChatBubble {
        chat: chat; messageId: "m1"; fromLearner: false; kindName: "text"; displayText: "移项要变号。"
        readText: "移项要变号。"
        showsTypingDots: false; hintTag: ""; speakable: true; canUnlock: false; unlockLabel: ""; citations: []
        cardDisplayTitle: ""; cardSummary: ""; text: ""; crisisLines: []; crisisNumbers: []
        crisisFallbackHints: []; crisisFallbackValues: []
    }
}
)";
        // Motion must be on for the icon to breathe.
        MotionSettings::shared().setReduceMotion(false);
        Shown shown;
        QVERIFY(
            shown.show(createInline(qml, {{"strings", QVariant::fromValue(ChatStrings::forLanguage("zh-CN"))},
                                          {"robot", QVariant::fromValue(RobotCharacter())}}),
                       QSize(390, 200)));
        // Looks the icon up again on every call, returning the first item whose symbol contains
        // ".fill".
        const auto icon = [&]() -> QQuickItem * {
            for (QQuickItem *item : shown.object->findChildren<QQuickItem *>()) {
                if (item->property("symbol").toString().contains(QStringLiteral(".fill")))
                    return item;
            }
            return nullptr;
        };
        QObject *chat = shown.object->property("chat").value<QObject *>();
        chat->setProperty("speakingId", QStringLiteral("m1"));
        // Marking m1 as speaking makes the icon breathe, so its opacity falls below 0.8 at some
        // point.
        QTRY_VERIFY(icon() && icon()->opacity() < 0.8);
        chat->setProperty("speakingId", QString());
        // Once speaking stops, the symbol and full opacity come back, whatever the phase of the
        // breath.
        QTRY_COMPARE(icon()->property("symbol").toString(), QStringLiteral("speaker.wave.2.fill"));
        QTRY_COMPARE(icon()->opacity(), 1.0);

        // A click reads the bubble's text, by its id, in the chat's scene.
        QQuickItem *button = icon()->parentItem()->parentItem()->parentItem();
        QVERIFY(QString::fromLatin1(button->metaObject()->className()).startsWith(u"SpeakButton"));
        // Waits for polish so the button's geometry is final before its centre is clicked.
        QVERIFY(QQuickTest::qWaitForPolish(shown.window.get()));
        QTest::mouseClick(shown.window.get(), Qt::LeftButton, {}, QmlHarness::centreOf(button));
        // Expects the bubble's readText, its messageId and the chat's scene, in that order.
        QCOMPARE(
            chat->property("spoken").toStringList(),
            (QStringList{QStringLiteral("移项要变号。"), QStringLiteral("m1"), QStringLiteral("learning")}));
    }
};

// Windows are shown, so a GUI application is needed.
QTEST_MAIN(TestCompanionViews)
#include "tst_companionviews.moc"
