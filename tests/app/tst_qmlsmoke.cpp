#include "AppSession.h"
#include "Brand.h"
#include "ChapterPickerViewModel.h"
#include "ContrastCheck.h"
#include "FeatureDetailViewModel.h"
#include "Fixtures.h"
#include "LearningStore.h"
#include "LinkOpener.h"
#include "ListModel.h"
#include "LoginViewModel.h"
#include "PageSuite.h"
#include "PathNodeRow.h"
#include "QtTexts.h"
#include "TestPlatform.h"
#include "Theme.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QtQml/QQmlExtensionPlugin>

#include <functional>
#include <memory>

namespace {

// What a view needs to be shown: the properties it requires, made from the test's session.
using Properties = std::function<QVariantMap(AppSession &)>;

QString moduleFile(const QString &type) {
    return QmlHarness::moduleUrl(type).toString();
}

// Types each character as one key press with that text, as a keyboard or an input method's commit does.
void typeText(QWindow *window, const QString &text) {
    for (const QChar c : text) {
        const Qt::Key key =
            c >= u'0' && c <= u'9' ? Qt::Key(Qt::Key_0 + (c.unicode() - u'0')) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, window, key, QString(c), Qt::NoModifier);
    }
}

} // namespace

class TestQmlSmoke : public QmlHarness::PageSuite {
    Q_OBJECT

private Q_SLOTS:
    // Every standalone view of the module, with the properties its presenter gives it. Add a row per view.
    void standaloneViews_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Properties>("properties");

        QTest::newRow("LoginView") << "LoginView" << Properties([](AppSession &session) {
            return QVariantMap{{"session", QVariant::fromValue(&session)}};
        });
        QTest::newRow("LoginView with close action") << "LoginView" << Properties([](AppSession &session) {
            return QVariantMap{{"session", QVariant::fromValue(&session)}, {"closable", true}};
        });
        QTest::newRow("GuestHomeView") << "GuestHomeView" << Properties([](AppSession &session) {
            return QVariantMap{{"session", QVariant::fromValue(&session)}};
        });
        QTest::newRow("GuestCatalogView") << "GuestCatalogView" << Properties([](AppSession &session) {
            return QVariantMap{{"session", QVariant::fromValue(&session)}};
        });
        // Every action kind of the built-in cards: sign-in, link, hotline, nothing.
        for (const GuestHomeFeature &feature :
             GuestHomeFeature::builtInFeatures() + GuestHomeFeature::builtInSafety()) {
            QTest::newRow(qPrintable(QStringLiteral("FeatureDetailSheet ") + feature.image))
                << "FeatureDetailSheet" << Properties([feature](AppSession &session) {
                       auto *model = new FeatureDetailViewModel(&session);
                       model->setFeature(feature);
                       return QVariantMap{{"model", QVariant::fromValue(model)}};
                   });
        }
        QTest::newRow("GuestChapterCard") << "GuestChapterCard" << Properties([](AppSession &) {
            const QVariantList points{QVariantMap{{"number", "1"}, {"name", "正数和负数"}}};
            return QVariantMap{{"chapter", QVariantMap{{"code", "c1"},
                                                       {"gradeLine", "数学 · 7 年级"},
                                                       {"title", "《有理数》"},
                                                       {"lessonsLine", "共 1 课 · 每课约 15 分钟"},
                                                       {"points", points}}},
                               {"loginLabel", "登录后学这一章"}};
        });
        // The learning tab: its home, picker, topic box, a lesson row in each look, and the path list with
        // a path that arrives while it is shown.
        QTest::newRow("LearningHomeView") << "LearningHomeView" << Properties([](AppSession &session) {
            return QVariantMap{{"session", QVariant::fromValue(&session)}};
        });
        QTest::newRow("ChapterPickerView") << "ChapterPickerView" << Properties([](AppSession &session) {
            return QVariantMap{{"session", QVariant::fromValue(&session)}};
        });
        QTest::newRow("TopicBoxView") << "TopicBoxView" << Properties([](AppSession &session) {
            auto *picker = new ChapterPickerViewModel(&session);
            return QVariantMap{{"model", QVariant::fromValue(picker->topicBox())}};
        });
        for (const char *state : {"Completed", "Generating", "Failed", "Ready", "Locked"}) {
            QTest::newRow(qPrintable(QStringLiteral("PathNodeRow ") + QLatin1String(state)))
                << "PathNodeRow" << Properties([state](AppSession &) {
                       const PathNodeRow row({1, 2, "k", "正数和负数", QString::fromLatin1(state),
                                              QLatin1String(state) != QLatin1String("Locked"), 40},
                                             QLatin1String(state) == QLatin1String("Ready"), false, 7);
                       // The roles the delegate draws, as the path list's model hands them over.
                       QVariantMap roles = ListModel<PathNodeRow>::toMap(row);
                       for (const char *unused : {"isCurrent", "isLast", "nodeSymbol"})
                           roles.remove(QLatin1String(unused));
                       return roles;
                   });
        }
        QTest::newRow("LearningPathListView")
            << "LearningPathListView" << Properties([](AppSession &session) {
                   auto *transport = static_cast<FakeTransport *>(&Platform::transport());
                   transport->on(
                       "GET", "/api/v1/learning-paths/7",
                       // Path 7: one lesson done, one ready, one still being prepared.
                       FakeTransport::Reply::json(200, Fixtures::json("learning/path-rational-numbers.json"))
                           .after(30));
                   session.setLastPathId(7);
                   auto *store = new LearningStore(&session, &session);
                   auto load = store->loadLastPath();
                   return QVariantMap{{"store", QVariant::fromValue(store)},
                                      {"session", QVariant::fromValue(&session)}};
               });
        // The lesson page on its content face and on its preparing face, and the practice screen it opens.
        const auto lessonPage = [](FakeTransport::Reply reply) {
            return Properties([reply](AppSession &session) {
                static_cast<FakeTransport *>(&Platform::transport())
                    ->on("GET", "/api/v1/learning-paths/7/items/72", reply);
                return QVariantMap{{"session", QVariant::fromValue(&session)},
                                   {"store", QVariant::fromValue(new LearningStore(&session, &session))},
                                   {"pathId", 7},
                                   {"itemId", 72}};
            });
        };
        QTest::newRow("LearningItemDetailView")
            << "LearningItemDetailView"
            // Lesson 72 with a section without a heading, an empty example and an empty question behind its
            // complete ones: what a half-filled lesson looks like.
            << lessonPage(FakeTransport::Reply::json(
                   200, Fixtures::patched("learning/lesson-number-line.json",
                                          {{"handout.sections.1", QJsonObject{{"body", "b"}}},
                                           {"handout.examples.1", QJsonObject()},
                                           {"exercises.questions.1", QJsonObject()}})));
        QTest::newRow("LearningItemDetailView preparing")
            << "LearningItemDetailView"
            << lessonPage(FakeTransport::Reply::json(
                   409, R"({"code":"item_generating","message":"这一课还在准备中，请稍后再来"})"));
        QTest::newRow("PracticeView") << "PracticeView" << Properties([](AppSession &session) {
            const QVariantList options{
                QVariantMap{{"hasLabel", true}, {"label", "A"}, {"hasText", true}, {"text", "0"}},
                QVariantMap{{"hasLabel", false}, {"label", ""}, {"hasText", true}, {"text", "-2"}}};
            return QVariantMap{{"session", QVariant::fromValue(&session)},
                               {"questionId", "900111"},
                               {"stemText", "下列各数中，是负数的是（  ）"},
                               {"options", options},
                               {"source", "practice"}};
        });
        const auto withSession = [](std::optional<QString> token, std::optional<QString> status) {
            return Properties([token, status](AppSession &session) {
                session.setAccessToken(token);
                session.setStatus(status);
                return QVariantMap{{"session", QVariant::fromValue(&session)}};
            });
        };
        QTest::newRow("RootView signed out") << "RootView" << withSession(std::nullopt, std::nullopt);
        QTest::newRow("RootView birth month")
            << "RootView" << withSession(QStringLiteral("at"), QStringLiteral("PendingProfile"));
        QTest::newRow("RootView main gate")
            << "RootView" << withSession(QStringLiteral("at"), QStringLiteral("Active"));
        QTest::newRow("RootTabView") << "RootTabView"
                                     << withSession(QStringLiteral("at"), QStringLiteral("Active"));
    }
    void standaloneViews() {
        QFETCH(QString, type);
        QFETCH(Properties, properties);
        TestPlatform platform;
        AppSession session;
        Theme::setSession(&session);
        show(moduleFile(type), properties(session), &session);
    }

    // The reusable pieces, made with their defaults.
    void components_data() {
        QTest::addColumn<QString>("type");
        for (const char *type : {"Alert",
                                 "BottomSheet",
                                 "AfterFirstFrame",
                                 "BrandGradient",
                                 "BrandGradientAlt",
                                 "BrandInputRow",
                                 "BrandLogo",
                                 "BrandPrimaryButton",
                                 "BrandShadow",
                                 "BrandSpinner",
                                 "Card",
                                 "Chip",
                                 "EmptyState",
                                 "FormRow",
                                 "FormSection",
                                 "FormToggleRow",
                                 "GuestFeatureCard",
                                 "LinkFallbackNote",
                                 "GuestMenu",
                                 "GuestPathTeaser",
                                 "GuestSectionHeader",
                                 "GuestShadowText",
                                 "PlainButton",
                                 "LearningHomeNavBar",
                                 "LessonCard",
                                 "NavigationBar",
                                 "RoundedCorners",
                                 "SoftCircle",
                                 "SymbolIcon"})
            QTest::newRow(type) << QString::fromLatin1(type);
    }
    void components() {
        QFETCH(QString, type);
        show(moduleFile(type), {});
    }

    // The lesson page keeps its brand mist in either scheme; its cards (handout, examples, exercises) follow
    // the scheme as every other card does: white, or the dark scheme's grey.
    void lessonCardsFollowTheScheme_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void lessonCardsFollowTheScheme() {
        QFETCH(bool, dark);
        TestPlatform platform;
        platform.transport->on(
            "GET", "/api/v1/learning-paths/7/items/72",
            FakeTransport::Reply::json(200, Fixtures::json("learning/lesson-number-line.json")));
        AppSession session;
        Theme::setSession(&session);
        session.setDarkMode(dark);
        QmlHarness::View view(QSize(800, 1400));
        QVERIFY2(view.loadType(QStringLiteral("LearningItemDetailView"),
                               {{"session", QVariant::fromValue(&session)},
                                {"store", QVariant::fromValue(new LearningStore(&session, &session))},
                                {"pathId", 7},
                                {"itemId", 72}}),
                 qPrintable(view.error()));
        QTRY_VERIFY(view.find(QStringLiteral("exercisesCard"), true));
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        shoot(view, QStringLiteral("lesson-cards-") + QTest::currentDataTag());
        const QImage shown = view.window().grabWindow();
        int cards = 0;
        QList<QQuickItem *> pending{view.root()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            pending << item->childItems();
            const QMetaObject *type = item->metaObject();
            while (type && !QByteArray(type->className()).startsWith("LessonCard_QMLTYPE"))
                type = type->superClass();
            if (!type || !item->isVisible())
                continue;
            ++cards; // the card's padding, left of its content
            const QPoint inside = item->mapToScene(QPointF(6, item->height() / 2)).toPoint();
            QCOMPARE(shown.pixel(inside), Theme::color(Theme::SecondaryGroupedBackground, dark).rgb());
        }
        QCOMPARE(cards, 3);
        QCOMPARE(shown.pixel(shown.width() - 2, shown.height() - 2), Theme::brandMist().rgb());
    }

    // Qt's own texts and formats are Chinese whatever the machine's locale: the file dialog of "从相册选"
    // offers "打开" and "取消", as the rest of the window would, not "Open" and "Cancel", its filter row
    // reads "文件类型", which Qt's catalogue lacks, and its list gives a picture's date and size as Chinese
    // writes them, in plain digits ("2026/12/14 14:07", "1000 字节"), not "14 Dec 2026 14:07:39" and "1000
    // bytes".
    void qtTextsAreChineseWhateverTheLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("de_DE") << "de_DE";
        QTest::newRow("C") << "C";
    }
    void qtTextsAreChineseWhateverTheLocale() {
        QFETCH(QString, locale);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        QtTexts texts;
        const auto restore = qScopeGuard([&] {
            QCoreApplication::removeTranslator(&texts);
            QLocale::setDefault(before);
        });
        QVERIFY(QtTexts::useChinese(texts));
        QCOMPARE(texts.language(), QStringLiteral("zh_CN"));
        TestPlatform platform;
        AppSession session;
        Theme::setSession(&session);
        QmlHarness::View view(QSize(800, 600));
        QVERIFY2(
            view.loadType(QStringLiteral("PhotoMatchView"), {{"session", QVariant::fromValue(&session)}}),
            qPrintable(view.error()));
        QVERIFY(view.click(QStringLiteral("pickPhoto")));
        const auto shown = [&] { return QmlHarness::textsBelow(view.window().contentItem()); };
        QTRY_VERIFY2(shown().contains(QStringLiteral("打开")) && shown().contains(QStringLiteral("取消")) &&
                         shown().contains(QStringLiteral("文件类型")),
                     qPrintable(shown().join(u'|')));
        QVERIFY(!shown().contains(QStringLiteral("Open")));
        QVERIFY(!shown().contains(QStringLiteral("Filter")));

        // A folder with one picture of 1000 bytes, last changed when a walk found the dates in English.
        QTemporaryDir folder;
        QFile picture(folder.filePath(QStringLiteral("题目.png")));
        QVERIFY(picture.open(QIODevice::WriteOnly) && picture.write(QByteArray(1000, 'x')) == 1000 &&
                picture.flush());
        QVERIFY(picture.setFileTime(QDateTime(QDate(2026, 12, 14), QTime(14, 7, 39)),
                                    QFileDevice::FileModificationTime));
        picture.close();
        QObject *dialog = view.root()->findChild<QObject *>(QStringLiteral("photoFileDialog"));
        QVERIFY(dialog);
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder.path()));
        QTRY_VERIFY2(shown().contains(QStringLiteral("题目.png")), qPrintable(shown().join(u'|')));
        QVERIFY2(shown().contains(QStringLiteral("2026/12/14 14:07")) &&
                     shown().contains(QStringLiteral("1000 字节")),
                 qPrintable(shown().join(u'|')));
        shoot(view, QStringLiteral("photo-dialog-chinese"));
    }

    // Every piece of the shared kit once, together as a screen uses them, with the sheet and the alert open;
    // in the light and the dark scheme.
    void kit_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void kit() {
        QFETCH(bool, dark);
        TestPlatform platform;
        AppSession session;
        Theme::setSession(&session);
        session.setDarkMode(dark);
        QmlHarness::View shown;
        const QByteArray qml = QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Layouts
import Quorvel.Ui
Rectangle {
    id: root
    property int refreshes: 0
    color: Theme.groupedBackground
    NavigationBar {
        id: bar
        width: parent.width
        title: "设置"
        showsBack: true
        trailing: [ Chip { text: "筛选"; symbol: "checkmark"; selected: true } ]
    }
    Flickable {
        id: flick
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.implicitHeight
        RefreshControl { flickable: flick; onTriggered: root.refreshes++ }
        ColumnLayout {
            id: column
            width: flick.width - 32
            x: 16
            FormSection {
                Layout.fillWidth: true
                header: "通用"
                footer: "说明文字"
                FormRow { title: "版本"; detail: "1.0"; symbol: "person" }
                FormRow { title: "关于"; chevron: true }
                FormToggleRow { title: "深色模式"; on: true }
            }
            Card { Layout.fillWidth: true; Text { width: parent.width; text: "卡片"; color: Theme.label } }
            Chip { text: "标签" }
            EmptyState { Layout.fillWidth: true; symbol: "book"; title: "暂无内容"; message: "稍后再来看看"; actionText: "刷新" }
        }
    }
    BottomSheet { id: sheet; objectName: "kitSheet"; title: "详情"; detent: SheetDetent.Medium; Text { text: "内容" } }
    Alert { id: alert; objectName: "kitAlert"; message: "确定要退出吗？"; buttons: [{ "text": "取消", "role": "cancel" }, { "text": "退出", "role": "destructive" }] }
    // Popups open once the page is in a window.
    readonly property bool shown: Window.window !== null
    onShownChanged: if (shown) Qt.callLater(() => { sheet.open(); alert.open() })
}
)");
        QVERIFY2(shown.loadData(qml, {}, QUrl(QStringLiteral("qrc:/tests/Kit.qml"))),
                 qPrintable(shown.error()));
        QObject *alert = shown.root()->findChild<QObject *>(QStringLiteral("kitAlert"));
        QObject *sheet = shown.root()->findChild<QObject *>(QStringLiteral("kitSheet"));
        QVERIFY(alert && sheet);
        QTRY_VERIFY(alert->property("opened").toBool() && sheet->property("opened").toBool());
        QVERIFY(QmlHarness::waitAtRest(shown.window()));
        expectNoWarnings();
        // The alert on top, then the sheet under it, then the page under both.
        for (QObject *popup : {alert, sheet, static_cast<QObject *>(nullptr)}) {
            const auto findings = ContrastCheck::lowContrastTexts(shown.window());
            QVERIFY2(findings.isEmpty(), qPrintable(ContrastCheck::describe(findings)));
            if (popup) {
                QMetaObject::invokeMethod(popup, "close");
                QTRY_VERIFY(!popup->property("visible").toBool());
            }
        }
    }

    // A sign-in that cannot be stored (a data folder that cannot be written) is told once, above the screen
    // that follows it; a later failed write does not tell it again.
    void signInNotKeptIsToldOnce() {
        TestPlatform platform;
        platform.secrets->failWrites = true;
        AppSession session;
        Theme::setSession(&session);
        QmlHarness::View shown;
        QVERIFY2(shown.loadType(QStringLiteral("RootView"), {{"session", QVariant::fromValue(&session)}}),
                 qPrintable(shown.error()));
        session.setStatus(QStringLiteral("PendingProfile"));
        session.setAccessToken(QStringLiteral("at"));
        QQuickItem *alert = nullptr;
        QTRY_VERIFY((alert = QmlHarness::topModalPopup(shown.window())));
        QVERIFY(QmlHarness::textsBelow(alert).contains(
            QStringLiteral("登录信息无法保存在这台电脑上，关闭岚帆伴后需要重新登录。")));
        QTRY_VERIFY(alert->parent()->property("opened").toBool());
        QVERIFY(shown.click(QmlHarness::findItem(alert, QStringLiteral("alertButton0"), true)));
        QTRY_VERIFY(!QmlHarness::topModalPopup(shown.window()));
        session.setRefreshToken(QStringLiteral("rt"));
        QVERIFY(QmlHarness::waitAtRest(shown.window()));
        QVERIFY(!QmlHarness::topModalPopup(shown.window()));
    }

    // --- the sign-in screen's wiring: what the learner does reaches the view-model, and back

    void loginViewWiring() {
        TestPlatform platform;
        platform.transport->on("POST", QStringLiteral("/api/v1/sms/code"),
                               FakeTransport::Reply::json(200, Fixtures::json("auth/code-sent.json")));
        platform.transport->on("POST", QStringLiteral("/api/v1/auth/login"),
                               FakeTransport::Reply::json(400, R"({"message":"验证码错误"})"));
        AppSession session;
        Theme::setSession(&session);
        QmlHarness::View shown;
        QVERIFY2(shown.loadType(QStringLiteral("LoginView"), {{"session", QVariant::fromValue(&session)}}),
                 qPrintable(shown.error()));
        QQuickItem *view = shown.root();
        QQuickWindow &window = shown.window();

        auto *vm = view->property("viewModel").value<LoginViewModel *>();
        QVERIFY(vm);
        auto *phoneField = view->findChild<QQuickItem *>(QStringLiteral("phoneRow"))
                               ->property("field")
                               .value<QQuickItem *>();
        auto *codeField =
            view->findChild<QQuickItem *>(QStringLiteral("codeRow"))->property("field").value<QQuickItem *>();
        QVERIFY(phoneField && codeField);
        const auto centreOf = [](QQuickItem *item) { return QmlHarness::centreOf(item); };

        // Typing: the field shows what the view-model keeps (full-width digits as ASCII, the rest dropped).
        phoneField->forceActiveFocus();
        QCOMPARE(vm->focus(), LoginViewModel::Phone);
        QVERIFY(!vm->taglineVisible());
        typeText(&window, QStringLiteral("１３8a 0"));
        QCOMPARE(vm->phone(), QStringLiteral("1380"));
        QCOMPARE(phoneField->property("text").toString(), QStringLiteral("1380"));
        typeText(&window, QStringLiteral("0138000999"));
        QCOMPARE(vm->phone(), QStringLiteral("13800138000"));
        QCOMPARE(phoneField->property("text").toString(), QStringLiteral("13800138000"));

        // The consent box.
        QTest::mouseClick(&window, Qt::LeftButton, {},
                          centreOf(view->findChild<QQuickItem *>(QStringLiteral("agreeBox"))));
        QVERIFY(vm->agreed());

        // Only the titles of the consent text are links, and they open the legal pages.
        const QList<QQuickItem *> legalLinks = QmlHarness::visibleNamed(view, QStringLiteral("legalLink"));
        QCOMPARE(legalLinks.size(), 3);
        QList<QUrl> opened;
        LinkOpener::setHandler([&](const QUrl &url) {
            opened << url;
            return true;
        });
        QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(legalLinks.first()));
        LinkOpener::setHandler({});
        QCOMPARE(opened, QList<QUrl>{Brand::userTermsURL()});

        // A code sent moves the keyboard to the code field.
        QTest::mouseClick(&window, Qt::LeftButton, {},
                          centreOf(view->findChild<QQuickItem *>(QStringLiteral("sendCodeButton"))));
        QTRY_VERIFY(codeField->hasActiveFocus());
        QCOMPARE(vm->focus(), LoginViewModel::Code);
        QCOMPARE(vm->sendCodeLabel(), QStringLiteral("60s"));

        // A failed sign-in shows the alert; Escape closes it and clears the message.
        typeText(&window, QStringLiteral("246810"));
        QVERIFY(vm->canSubmit());
        QTest::mouseClick(&window, Qt::LeftButton, {},
                          centreOf(view->findChild<QQuickItem *>(QStringLiteral("loginButton"))));
        QTRY_VERIFY(vm->alertVisible());
        auto *alert = view->findChild<QObject *>(QStringLiteral("errorAlert"));
        QTRY_VERIFY(alert->property("opened").toBool());
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!vm->alertVisible());
        QVERIFY(!alert->property("visible").toBool());
        QVERIFY(!session.isLoggedIn());
    }

    // The header shape of the birth-month screen: square top corners, rounded bottom ones.
    void roundedCornersRoundsOnlyTheBottom() {
        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(moduleFile(QStringLiteral("RoundedCorners"))));
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{"width", 100}, {"height", 60}, {"radius", 20}, {"fillColor", QColor(Qt::black)}}));
        auto *shape = qobject_cast<QQuickItem *>(object.get());
        QVERIFY2(shape, qPrintable(component.errorString()));
        QQuickWindow window;
        window.setColor(Qt::white);
        window.resize(100, 60);
        shape->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QmlHarness::waitAtRest(window));
        const QImage image = window.grabWindow();

        const auto filled = [&](int x, int y) { return qGray(image.pixel(x, y)) < 64; };
        QVERIFY(filled(1, 1)); // top corners square
        QVERIFY(filled(98, 1));
        QVERIFY(filled(1, 38));  // straight sides down to the curve
        QVERIFY(filled(50, 58)); // straight bottom edge between the curves
        QVERIFY(!filled(1, 58)); // bottom corners cut
        QVERIFY(!filled(98, 58));
        QVERIFY(filled(8, 50)); // inside the bottom-left curve

        // A radius beyond half the height is held to it: still a shape, the bottom a half-round end.
        shape->setProperty("radius", 500);
        QVERIFY(QmlHarness::waitAtRest(window));
        const QImage clamped = window.grabWindow();
        QVERIFY(qGray(clamped.pixel(50, 58)) < 64);
        QVERIFY(qGray(clamped.pixel(1, 1)) < 64);
        QVERIFY(qGray(clamped.pixel(2, 58)) >= 64);
    }

    // The check itself: a view with a broken binding must not pass.
    void aBrokenBindingFails() {
        QmlHarness::View shown;
        QVERIFY(shown.loadData("import QtQuick\nItem { width: missing.size }", {},
                               QUrl(QStringLiteral("qrc:/Broken.qml"))));
        // Taken as they come: the suite fails any case that leaves a warning behind.
        QStringList caught;
        QTRY_VERIFY(!(caught << takeWarnings()).isEmpty());
    }

private:
    // Loads the file, shows it in a window for a few frames and fails on any QML warning or error. Given the
    // session the view follows, it also fails on a text that cannot be read, in the light or the dark scheme.
    void show(const QString &url, const QVariantMap &properties, AppSession *session = nullptr) {
        {
            QmlHarness::View shown;
            QVERIFY2(shown.load(QUrl(url), properties), qPrintable(shown.error()));
            QVERIFY(QmlHarness::waitAtRest(shown.window()));
            QVERIFY(!shown.window().grabWindow().isNull());
            for (const bool dark : {false, true}) {
                if (!session)
                    break;
                session->setDarkMode(dark);
                // A piece without a page of its own is seen on the grouped page it sits on.
                shown.window().setColor(Theme::color(Theme::GroupedBackground, dark));
                // Checked again until it passes, for a while: on a busy machine the change of scheme or a
                // fading alert may still be under way. A text that stays unreadable fails.
                auto findings = ContrastCheck::lowContrastTexts(shown.window());
                QTRY_VERIFY2_WITH_TIMEOUT(
                    (findings = ContrastCheck::lowContrastTexts(shown.window())).isEmpty(),
                    qPrintable((dark ? QStringLiteral("dark:\n") : QStringLiteral("light:\n")) +
                               ContrastCheck::describe(findings)),
                    3000);
            }
        }
    }
};

QTEST_MAIN(TestQmlSmoke)
#include "tst_qmlsmoke.moc"
