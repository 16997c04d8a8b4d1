// The question-and-answer tab as QML: the page with its plan card in each of its three states, free of QML
// warnings, and the shell pushing the chat for each way the tab opens it. Saves pictures of the tab when
// QVL_SCREENSHOT_DIR names a folder.
#include "AppSession.h"
#include "LearningPlan.h"
#include "LearningPlanCardViewModel.h"
#include "PageSuite.h"
#include "QAHomeViewModel.h"
#include "TestPlatform.h"

#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <algorithm>

namespace {

using Reply = FakeTransport::Reply;
using State = LearningPlanCardViewModel::State;

// The same plan as the full plan in the view-model test, so the plan state shows a title, a count,
// a progress bar and a current line.
const QByteArray plan = R"({"path_id":7,"goal":"学完「有理数」","total":12,"completed":3,"unlocked_order":4,)"
                        R"("current":{"order":4,"kp_name":"数轴","state":"Ready"}})";

// The visible item named `name` whose `index` is `index`.
QQuickItem *delegateAt(QQuickItem *root, const QString &name, int index) {
    // Breadth-first walk over childItems that returns the first match. Hidden items are skipped,
    // so a hidden copy with the same name and index is passed over. An item without an "index"
    // property reads as 0, so it can match index 0.
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == name && item->isVisible() && item->property("index").toInt() == index)
            return item;
        pending.append(item->childItems());
    }
    return nullptr;
}

// Checks the item itself first, then walks up the parent chain or breadth-first down the children,
// depending on upwards.
QQuickItem *ofClass(QQuickItem *item, const char *className, bool upwards) {
    QList<QQuickItem *> pending{item};
    while (!pending.isEmpty()) {
        QQuickItem *next = pending.takeFirst();
        if (next->inherits(className))
            return next;
        if (upwards && next->parentItem())
            pending.append(next->parentItem());
        else if (!upwards)
            pending.append(next->childItems());
    }
    return nullptr;
}

// Scrolls the page so that `item` is in the middle of the window, as the learner would before a tap.
void scrollTo(QmlHarness::View &view, QQuickItem *item) {
    QQuickItem *flick = view.find(QStringLiteral("qaFlickable"));
    // Positions are measured in the flickable's contentItem, so top is the item's offset within
    // the scrolled content, not within the window.
    QQuickItem *content = flick->property("contentItem").value<QQuickItem *>();
    const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
    // The largest scroll offset; it is 0 when the content is shorter than the flickable. Example:
    // contentHeight 2000, height 900 gives 1100.
    const qreal most = std::max(0.0, flick->property("contentHeight").toReal() - flick->height());
    // Example: top 1200 with height 900 gives 1200 − 450 = 750, inside [0, 1100], so contentY
    // becomes 750. An item near the top clamps to 0.
    flick->setProperty("contentY", std::clamp(top - flick->height() / 2, 0.0, most));
    // Waits until the window has settled after the scroll, so a tap lands where the item now is.
    QVERIFY(QmlHarness::waitAtRest(*flick->window()));
}

QAHomeViewModel *viewModelOf(QQuickItem *home) {
    // Returns null for a null item, so callers can check the result with QVERIFY instead of
    // crashing.
    return home ? home->property("viewModel").value<QAHomeViewModel *>() : nullptr;
}

} // namespace

// Lets Reply be used as a data column in the rows below.
Q_DECLARE_METATYPE(FakeTransport::Reply)

class TestQAHomeView : public QmlHarness::PageSuite {
    Q_OBJECT

private Q_SLOTS:
    void cardStates_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<State>("state");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // The reply is held back 600 ms so the card is caught in Loading, with only the loading
        // face visible.
        QTest::newRow("loading") << Reply::json(200, plan).after(600) << State::Loading
                                 << QStringList{"planLoading"}
                                 << QStringList{"planEmpty", "planTitle", "planCount", "planCurrent"};
        QTest::newRow("empty") << Reply::json(204, {}) << State::Empty << QStringList{"planEmpty"}
                               << QStringList{"planLoading", "planTitle", "planCount", "planCurrent"};
        // Only the plan state adds the progress bar to the shown names.
        QTest::newRow("plan") << Reply::json(200, plan) << State::Plan
                              << QStringList{"planTitle", "planCount", "planProgress", "planCurrent"}
                              << QStringList{"planLoading", "planEmpty"};
        QTest::newRow("failed") << Reply::json(500, {}) << State::Failed << QStringList{"planFailure"}
                                << QStringList{"planLoading", "planEmpty", "planTitle", "planCount"};
    }
    void cardStates() {
        QFETCH(Reply, reply);
        QFETCH(State, state);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        TestPlatform platform;
        platform.transport->on("GET", LearningPlanClient::planPath, reply);
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        QmlHarness::View view(QmlHarness::screenshotSize());
        // The session goes in as an initial property, and the loader's error text is printed if
        // the type fails to load.
        QVERIFY2(view.loadType(QStringLiteral("QAHomeView"), {{"session", QVariant::fromValue(&session)}}),
                 qPrintable(view.error()));
        QAHomeViewModel *vm = viewModelOf(view.root());
        QVERIFY(vm);
        // Coming on screen loads the plan.
        QTRY_COMPARE(platform.transport->count(LearningPlanClient::planPath), 1);
        QTRY_COMPARE(vm->planCard()->state(), state);
        for (const QString &name : shown)
            QVERIFY2(view.find(name, true), qPrintable(name));
        for (const QString &name : hidden)
            QVERIFY2(!view.find(name, true), qPrintable(name));
        // The subject cells are present whatever state the plan card is in.
        QCOMPARE(QmlHarness::findItem(view.root(), "subjectCell", true) != nullptr, true);
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        // Each row saves its own picture, named after the row's data tag.
        shoot(view, QStringLiteral("qa-") + QTest::currentDataTag());

        if (state == State::Plan) {
            QQuickItem *flick = view.find(QStringLiteral("qaFlickable"));
            // Scrolls to the very bottom so the picture taken next shows the hot questions below
            // the card.
            flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
            QVERIFY(QmlHarness::waitAtRest(view.window()));
            shoot(view, QStringLiteral("qa-hot-questions"));
        }
        // The loading row's 600 ms reply would otherwise still be pending when the view is torn
        // down.
        QTRY_VERIFY(vm->planCard()->planLoaded()); // no answer left pending past the test
    }

    // A question chip of the plan card reached by Tab shows its whole focus ring: the row clips the chips
    // that scroll past its ends, never the ring above and below a chip.
    void planChipRingShowsWhole() {
        TestPlatform platform;
        platform.transport->on("GET", LearningPlanClient::planPath, Reply::json(200, plan));
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        QmlHarness::View view(QSize(430, 900));
        QVERIFY2(view.loadType(QStringLiteral("QAHomeView"), {{"session", QVariant::fromValue(&session)}}),
                 qPrintable(view.error()));
        QTRY_COMPARE(viewModelOf(view.root())->planCard()->state(), State::Plan);
        QQuickItem *chip = nullptr;
        // The chips exist only once the plan shows, so the search is retried until the second chip
        // (index 1) appears.
        QTRY_VERIFY((chip = delegateAt(view.root(), QStringLiteral("planQuestionChip"), 1)));
        // The focus is given with Qt::TabFocusReason, as if reached by Tab, which the test expects
        // to bring up the focus ring.
        chip->forceActiveFocus(Qt::TabFocusReason);
        QQuickItem *ring = nullptr;
        QTRY_VERIFY((ring = QmlHarness::findItem(chip, QStringLiteral("focusRing"), true)));
        // Waits for polish so the ring's geometry is final before it is measured.
        QVERIFY(QQuickTest::qWaitForPolish(&view.window()));
        // The ring must reach past the chip above and below; otherwise the clipping check below
        // would prove nothing.
        QVERIFY(ring->height() > chip->height());
        // The box left after every clipping ancestor must equal the ring's full scene box, so no
        // part of the ring is cut.
        QCOMPARE(QmlHarness::unclippedBox(ring), QmlHarness::sceneBox(ring));
        shoot(view, QStringLiteral("qa-plan-chip-ring"));
    }

    // The shell's 问答 tab pushes the chat with what the tapped link asks for.
    void shellPushesChat_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("initialMessage");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("title");
        // Cell index 3 must open the physics chat with no initial message.
        QTest::newRow("physics cell") << "subjectCell" << 3 << "qa"
                                      << ""
                                      << "physics"
                                      << "物理问答";
        QTest::newRow("politics cell") << "subjectCell" << 8 << "qa"
                                       << ""
                                       << "politics"
                                       << "道法问答";
        // A hot question row opens the general chat with its question already filled in.
        QTest::newRow("second hot question") << "hotQuestionRow" << 1 << "qa"
                                             << "什么是浮力？举个生活中的例子"
                                             << "physics"
                                             << "物理问答";
        // The fourth chip, index 3, opens the plan scene with its question and an empty subject.
        QTest::newRow("plan chip") << "planQuestionChip" << 3 << "qa_plan"
                                   << "我学到哪了"
                                   << ""
                                   << "学习计划问答";
    }
    void shellPushesChat() {
        QFETCH(QString, link);
        QFETCH(int, index);
        QFETCH(QString, scene);
        QFETCH(QString, initialMessage);
        QFETCH(QString, subject);
        QFETCH(QString, title);
        TestPlatform platform;
        // The plan path gets the plan; every other request gets a 404, except the home layout
        // registered below.
        platform.transport->fallback = [](const HttpRequest &request) {
            return request.url.path() == LearningPlanClient::planPath ? Reply::json(200, plan)
                                                                      : Reply::json(404, {});
        };
        // The first tab's layout, so that no alert about it stands over the tab bar.
        platform.transport->on("GET", "/api/v1/layouts/home",
                               Reply::json(200, R"({"layout":{"schemaVersion":"1.1","layoutId":"home",)"
                                                R"("revision":1,"slots":{"grid":[]}}})"));
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        session.setStatus(QStringLiteral("Active"));
        QmlHarness::View view(QmlHarness::screenshotSize());
        QVERIFY2(view.loadType(QStringLiteral("RootTabView"), {{"session", QVariant::fromValue(&session)}}),
                 qPrintable(view.error()));
        // The third of five tabs, in the bar along the bottom.
        QTest::mouseClick(&view.window(), Qt::LeftButton, {},
                          QPoint(view.window().width() / 2, view.window().height() - 28));
        QQuickItem *home = nullptr;
        // After the bar tap, the tab's root is looked up by objectName until it exists.
        QTRY_VERIFY((home = QmlHarness::findItem(view.root(), QStringLiteral("qaHome"), true)));
        QAHomeViewModel *vm = viewModelOf(home);
        QVERIFY(vm);
        QTRY_COMPARE(vm->planCard()->state(), State::Plan);
        // Showing the tab loads the plan exactly once.
        QCOMPARE(platform.transport->count(LearningPlanClient::planPath), 1);
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        shoot(view, QStringLiteral("qa-tab"));

        QQuickItem *target = nullptr;
        QTRY_VERIFY((target = delegateAt(home, link, index)));
        // Scrolled into view first, so the click lands on the item inside the window.
        scrollTo(view, target);
        QVERIFY(view.click(target));
        // Walks up from the tab to the StackView that holds it and receives the pushed chat.
        QQuickItem *stack = ofClass(home, "QQuickStackView", true);
        QVERIFY(stack);
        // Depth 2 means the tab's page with the chat pushed on top of it.
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QQuickItem *chat = stack->property("currentItem").value<QQuickItem *>();
        QVERIFY(chat);
        QCOMPARE(chat->property("scene").toString(), scene);
        QCOMPARE(chat->property("initialMessage").toString(), initialMessage);
        QCOMPARE(chat->property("subject").toString(), subject);
        QCOMPARE(chat->property("navigationTitle").toString(), title);
        // The chat gets the same session object, not a copy.
        QCOMPARE(chat->property("session").value<AppSession *>(), &session);
        // Covered by the chat once the push settles: the tab is off screen.
        QTRY_VERIFY(!home->isVisible());
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        shoot(view, QStringLiteral("qa-chat-pushed"));

        // Back from the chat the tab is on screen again and loads the plan again.
        QQmlExpression pop(qmlContext(stack), stack, QStringLiteral("pop()"));
        // Calls the StackView's own pop() in its QML context, returning to the tab.
        pop.evaluate();
        QVERIFY(!pop.hasError());

        // Coming back on screen starts a second plan load.
        QTRY_COMPARE(platform.transport->count(LearningPlanClient::planPath), 2);
        QTRY_VERIFY(QmlHarness::findItem(view.root(), QStringLiteral("qaHome"), true));
    }
};

// A full GUI application is needed because the QML view is shown in a window.
QTEST_MAIN(TestQAHomeView)
#include "tst_qahomeview.moc"
