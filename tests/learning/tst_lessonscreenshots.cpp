// Pictures of the lesson page and the practice screen it opens, for looking at the layout: set
// QVL_SCREENSHOT_DIR to a folder and run it under any platform plugin. The lessons come from the local
// stand-in of the service, so they show the real sample content. Without the folder it skips.
#include "AppFonts.h"
#include "AppSession.h"
#include "AuthAPIClient.h"
#include "Await.h"
#include "DevServer.h"
#include "LearningItemDetailViewModel.h"
#include "LearningStore.h"
#include "Platform.h"
#include "QmlHarness.h"
#include "TestPlatform.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <memory>

namespace {

using QmlHarness::centreOf;
using QmlHarness::findItem;

// Scrolls the lesson's content to its end (again once the layout has settled).
void scrollToEnd(QQuickItem *page) {
    // The scrolling item is the first child of the item named contentFace; each pass waits for the
    // window to settle before reading contentHeight, so a height that grows after the first jump
    // is caught by the second pass.
    QQuickItem *scroller = findItem(page, QStringLiteral("contentFace"))->childItems().value(0);
    for (int pass = 0; pass < 2; ++pass) {
        QVERIFY(QmlHarness::waitAtRest(*page->window()));
        // contentY is set so the last screenful shows: for contentHeight 1800 and height 700 it
        // becomes 1100, and content shorter than the view gives 0 rather than a negative offset.
        scroller->setProperty("contentY",
                              qMax(0.0, scroller->property("contentHeight").toReal() - scroller->height()));
    }
    // A final wait lets the last scroll settle before the caller clicks or takes the picture; a
    // failed check in this helper returns from the helper only.
    QVERIFY(QmlHarness::waitAtRest(*page->window()));
}

} // namespace

// Each data row opens the lesson page in one state against the shared local server and saves one
// picture named lesson-<state>.
class TestLessonScreenshots : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Skipping in initTestCase skips every row, so without the folder the server is never
        // started and no login happens.
        if (QmlHarness::screenshotFolder().isEmpty())
            QSKIP("QVL_SCREENSHOT_DIR is not set");
        AppFonts::install(*qGuiApp);
        // The server is started once for all rows; the check requires a positive return from
        // start(0).
        QVERIFY(m_server.start(0) > 0);
    }
    void cleanupTestCase() { m_server.stop(); }

    // Rows pair a state name, which states() branches on, with a window size; all but the narrow
    // row use 1024×720, and the -full rows later grow the height to fit the content.
    void states_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QSize>("size");
        QTest::newRow("loading") << "loading" << QSize(1024, 720);
        QTest::newRow("loaded") << "loaded" << QSize(1024, 720);
        QTest::newRow("loaded-full") << "loaded-full" << QSize(1024, 720);
        QTest::newRow("loaded-narrow-full") << "loaded-narrow-full" << QSize(390, 844);
        QTest::newRow("completing") << "completing" << QSize(1024, 720);
        QTest::newRow("completed-alert") << "completed-alert" << QSize(1024, 720);
        QTest::newRow("completed") << "completed" << QSize(1024, 720);
        QTest::newRow("preparing") << "preparing" << QSize(1024, 720);
        QTest::newRow("locked") << "locked" << QSize(1024, 720);
        QTest::newRow("practice") << "practice" << QSize(1024, 720);
    }
    void states() {
        QFETCH(QString, state);
        QFETCH(QSize, size);

        // All three service base URLs point at the local server, so every call the page makes is
        // answered by it.
        const QString base = QString::fromStdString(m_server.baseUrl());
        TestPlatform platform({{QStringLiteral("QVLApiBaseURL"), base},
                               {QStringLiteral("QVLAiBaseURL"), base},
                               {QStringLiteral("QVLTradeBaseURL"), base}});
        NetworkTransport network;
        Platform::Services services;
        // The no-op deleter keeps network owned by this stack frame; the shared pointer only lends
        // it to the services for this row.
        services.transport = std::shared_ptr<Transport>(&network, [](Transport *) {});
        Platform::Override realNetwork(services);
        AppSession session;
        const AuthAPIClient auth;
        // Logs in with the server's SMS code and stores the grant in the session, which every
        // later client call and the QML page receive.
        session.storeGrant(Await::result(auth.login(QStringLiteral("13700137000"),
                                                    QString::fromStdString(DevServer::smsCode()), session)));

        // A fresh path of the first chapter for every picture; the "preparing" one prepares nothing ahead.
        const LearningAPIClient client;
        // Prefetch 0 is passed for the preparing row only; every other row asks for one item
        // ahead.
        const int prefetch = state == QLatin1String("preparing") ? 0 : 1;
        const LearningPathView path =
            Await::result(client.createPathFromChapter(QStringLiteral("math-g7a-c1"), prefetch, session));
        // The new path is made the session's last path so that loadLastPath loads it into the
        // store the page will use.
        session.setLastPathId(path.pathId);
        LearningStore store(&session);
        Await::result(store.loadLastPath());
        const bool locked = state == QLatin1String("locked");
        // The locked row opens the path's second item and the others its first, so that row needs
        // a path with at least two items.
        const LearningItemView lesson = path.items[locked ? 1 : 0];
        // The item's endpoint on the server, matching the request the page makes; the delays below
        // key on it.
        const std::string lessonPath = "/api/v1/learning-paths/" + std::to_string(path.pathId) + "/items/" +
                                       std::to_string(lesson.itemId);
        // A 3000 ms delay on the item keeps the page in its loading state while the picture is
        // taken, since that row does not wait for loading to end.
        if (state == QLatin1String("loading"))
            m_server.delayNext(lessonPath, 3000);
        // The completed row completes the item through the store before the page opens, so the
        // page loads an already completed lesson.
        if (state == QLatin1String("completed"))
            QVERIFY(Await::result(store.completeItem(path.pathId, lesson.itemId)));
        // Holding the completion answer for 3000 ms keeps the view-model completing after the
        // button is pressed below.
        if (state == QLatin1String("completing"))
            m_server.delayNext(lessonPath + "/complete", 3000);

        // Declared after session and store, the engine, component, page and window are destroyed
        // first, so the QML never outlives the objects passed to it.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The host is a StackView whose open() pushes the detail page with no transition on top of
        // a plain branded background; the practice row later expects a third page on it.
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            import Quorvel.Ui
            StackView {
                function open(properties) {
                    return push("qrc:/qt/qml/Quorvel/Learning/LearningItemDetailView.qml", properties, StackView.Immediate)
                }
                initialItem: Rectangle { color: Brand.brandMist }
            })",
                          QUrl(QStringLiteral("qrc:/LessonScreenshotHost.qml")));
        // The unique_ptr owns the created root; a null or non-item result fails the check below
        // with the component's error text.
        std::unique_ptr<QObject> object(component.create());
        auto *stack = qobject_cast<QQuickItem *>(object.get());
        QVERIFY2(stack, qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(size);
        // The stack is not bound to the window, so its size is set by hand here and again whenever
        // the window is resized.
        stack->setParentItem(window.contentItem());
        stack->setSize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVariant pushed;
        // Calls the QML function open(), whose argument and return travel as QVariant; the map
        // carries the page's session, store, path and item.
        QMetaObject::invokeMethod(stack, "open", Q_RETURN_ARG(QVariant, pushed),
                                  Q_ARG(QVariant, QVariantMap({{"session", QVariant::fromValue(&session)},
                                                               {"store", QVariant::fromValue(&store)},
                                                               {"pathId", path.pathId},
                                                               {"itemId", lesson.itemId}})));
        // push() returns the new page item; its viewModel property exposes the
        // LearningItemDetailViewModel that the checks poll.
        auto *page = pushed.value<QQuickItem *>();
        QVERIFY(page);
        auto *vm = page->property("viewModel").value<LearningItemDetailViewModel *>();
        QVERIFY(vm);
        // Every row but loading waits up to 5000 ms for the lesson to arrive.
        if (state != QLatin1String("loading"))
            QTRY_VERIFY_WITH_TIMEOUT(!vm->loading(), 5000);

        if (state.endsWith(QLatin1String("-full"))) {
            auto *scroller = findItem(page, QStringLiteral("contentFace"))->childItems().value(0);
            QVERIFY(scroller);
            // The window is grown to the content's height plus 48 so the whole lesson fits in one
            // picture: content 1500 high gives a 1548-pixel window.
            const qreal height = scroller->property("contentHeight").toReal() + 48;
            window.resize(size.width(), int(height));
            stack->setSize(window.size());
        } else if (state == QLatin1String("completed")) {
            scrollToEnd(page);
        } else if (state == QLatin1String("completing") || state == QLatin1String("completed-alert")) {
            scrollToEnd(page);
            auto *button = findItem(page, QStringLiteral("completeButton"));
            QVERIFY(button && button->isVisible());
            QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(button));
            if (state == QLatin1String("completing")) {
                QTRY_VERIFY(vm->completing());
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(vm->completed(), 5000);
            }
        } else if (state == QLatin1String("practice")) {
            // The first exercise row is looked up before scrolling, then clicked at its centre
            // once the page rests at its end; depth 3 is the host background, the lesson and the
            // practice screen it opens.
            auto *row = findItem(page, QStringLiteral("exerciseRow0"));
            QVERIFY(row);
            scrollToEnd(page);
            QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(row));
            QTRY_COMPARE(stack->property("depth").toInt(), 3);
        }
        QVERIFY(QmlHarness::waitAtRest(window)); // transitions and animations settle

        // The picture is saved before the delayed answers arrive; the wait after it, 5000 ms
        // against the 3000 ms delays, lets them land while the view-model still exists.
        QVERIFY(QmlHarness::saveScreenshot(window, QStringLiteral("lesson-") + state));
        // Let work under way end with its screen.
        QTRY_VERIFY_WITH_TIMEOUT(!vm->completing() && !vm->loading(), 5000);
    }

private:
    // One server serves every row; each row creates its own path on it and arms its own delays.
    DevServer m_server;
};

QTEST_MAIN(TestLessonScreenshots)
#include "tst_lessonscreenshots.moc"
