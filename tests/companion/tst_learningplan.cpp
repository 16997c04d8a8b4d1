// The learning-plan card of the question-and-answer tab: the request, how answers decode, what the card
// shows for each, and which load decides when loads overlap, fail or outlive the tab's time on screen.
#include "ApiError.h"
#include "AppSession.h"
#include "Await.h"
#include "LearningPlan.h"
#include "LearningPlanCardViewModel.h"
#include "TestPlatform.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

using Reply = FakeTransport::Reply;
using State = LearningPlanCardViewModel::State;

// The baseline plan: 3 of 12 lessons done with a current lesson, so the "full plan" row expects
// the count "3/12 课", progress 3/12 = 0.25 and a current line built from order 4 and the lesson
// name.
const QByteArray fullPlan =
    R"({"path_id":7,"goal":"学完「有理数」","total":12,"completed":3,"unlocked_order":4,)"
    R"("current":{"order":4,"kp_name":"数轴","state":"Ready"}})";
// Has a different goal and no "current" key, so a changed title shows which of two loads reached
// the card.
const QByteArray otherPlan =
    R"({"path_id":9,"goal":"另一条路径","total":2,"completed":1,"unlocked_order":2})";

// Status -1 stands for an answer that is not HTTP at all; the rows below expect the card to show
// it as Empty, like a 204, not as a failure.
Reply noHttpAnswer() {
    Reply reply;
    reply.status = -1;
    return reply;
}

} // namespace

// Needed so that Reply can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(FakeTransport::Reply)

class TestLearningPlan : public QObject {
    Q_OBJECT

private:
    // A card whose loads are answered by `replies`, in order (the last keeps answering).
    struct Card {
        // Members are built in declaration order and destroyed in reverse, so the platform and its
        // transport exist before the session and card are made and outlive them.
        TestPlatform platform;
        AppSession session;
        LearningPlanCardViewModel card;

        // Every reply is registered for the same GET path, and the setup relies on them answering
        // successive loads in list order. The token is set before the session is handed to the
        // card, so the card's first request already carries it.
        explicit Card(const QList<Reply> &replies) {
            for (const Reply &reply : replies)
                platform.transport->on("GET", LearningPlanClient::planPath, reply);
            session.setAccessToken(QStringLiteral("tok"));
            card.setSession(&session);
        }
        // Blocks until the card's load finishes and throws away the result. The tests then read
        // the outcome only from the card's state and texts.
        void load() { Await::result(card.load()); }
    };

private Q_SLOTS:
    // Every answer the card can meet, from a fresh card: decoding and the texts drawn from the plan.
    void answerShowsOnCard_data() {
        // Each row gives one reply and everything the card should show after a single load from a
        // fresh card. For rows that end in Empty or Failed, the title, count and current line are
        // all blank and progress is 0.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("count"); // empty: not shown
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("current"); // empty: not shown

        // Progress 3/12 = 0.25. The current line joins the order and the name with a blank between
        // them.
        QTest::newRow("full plan") << Reply::json(200, fullPlan) << State::Plan << "学完「有理数」"
                                   << "3/12 课" << 0.25 << "当前：第 4 课 数轴";
        // Without a "goal" key, the title falls back to the fixed path title, while the current
        // line is still built from "current".
        QTest::newRow("no goal: path title, blank kept before the name")
            << Reply::json(200, R"({"path_id":7,"total":12,"completed":3,"unlocked_order":4,)"
                                R"("current":{"order":4,"kp_name":"绝对值"}})")
            << State::Plan << "学习路径"
            << "3/12 课" << 0.25 << "当前：第 4 课 绝对值";
        // A null goal is treated like a missing one and gets the fallback title. A null "current"
        // hides the line. With 4 of 4 lessons done, progress is exactly 1.0.
        QTest::newRow("null goal") << Reply::json(200, R"({"path_id":7,"goal":null,"total":4,"completed":4,)"
                                                       R"("unlocked_order":4,"current":null})")
                                   << State::Plan << "学习路径"
                                   << "4/4 课" << 1.0 << "";
        // Unlike a missing or null goal, an empty string is kept as the title. The fallback only
        // covers an absent goal.
        QTest::newRow("empty goal stays empty")
            << Reply::json(200, R"({"path_id":7,"goal":"","total":2,"completed":0,"unlocked_order":1})")
            << State::Plan << ""
            << "0/2 课" << 0.0 << "";
        // With total 0 the count is hidden. Progress must come out as 0.0 rather than the NaN that
        // 0/0 would give, which the tolerance check below would reject.
        QTest::newRow("no lessons: no count, bar over one")
            << Reply::json(200, R"({"path_id":7,"goal":"g","total":0,"completed":0,"unlocked_order":1})")
            << State::Plan << "g"
            << "" << 0.0 << "";
        // A null lesson name still shows the line, which keeps its trailing blank. Progress is
        // 1/3, which is why the compare below uses a tolerance.
        QTest::newRow("no name: the line ends in a blank")
            << Reply::json(200, R"({"path_id":7,"goal":"g","total":3,"completed":1,"unlocked_order":2,)"
                                R"("current":{"order":2,"kp_name":null,"state":"Ready"}})")
            << State::Plan << "g"
            << "1/3 课" << 1.0 / 3 << "当前：第 2 课 ";
        // Extra keys, here "x", must not make decoding fail.
        QTest::newRow("unknown keys ignored")
            << Reply::json(200,
                           R"({"path_id":7,"goal":"g","total":1,"completed":0,"unlocked_order":1,"x":[]})")
            << State::Plan << "g"
            << "0/1 课" << 0.0 << "";
        // A 204 means "no plan" even when a full plan body is sent with it; the body is not
        // decoded.
        QTest::newRow("204: no plan") << Reply::json(204, fullPlan) << State::Empty << ""
                                      << "" << 0.0 << "";
        QTest::newRow("not HTTP: no plan") << noHttpAnswer() << State::Empty << ""
                                           << "" << 0.0 << "";
        // Error statuses end in Failed, not Empty, whatever JSON body comes with them.
        QTest::newRow("404") << Reply::json(404, R"({"message":"x"})") << State::Failed << ""
                             << "" << 0.0 << "";
        QTest::newRow("500") << Reply::json(500, {}) << State::Failed << ""
                             << "" << 0.0 << "";
        // A 200 with no body is a failure, unlike a 204 with no body.
        QTest::newRow("empty body") << Reply::json(200, {}) << State::Failed << ""
                                    << "" << 0.0 << "";
        // A bare JSON null at the top level is not read as "no plan".
        QTest::newRow("bare null") << Reply::json(200, "null") << State::Failed << ""
                                   << "" << 0.0 << "";
        // Only snake_case keys are accepted, so camelCase leaves the required keys missing and
        // decoding fails.
        QTest::newRow("camelCase keys")
            << Reply::json(200, R"({"pathId":7,"goal":"g","total":1,"completed":0,"unlockedOrder":1})")
            << State::Failed << ""
            << "" << 0.0 << "";
        // Required counts may not be null, though "goal" and "current" may be.
        QTest::newRow("required key null")
            << Reply::json(200, R"({"path_id":7,"total":null,"completed":0,"unlocked_order":1})")
            << State::Failed << ""
            << "" << 0.0 << "";
        // "goal" must be a string or null; a number fails the whole decode rather than being
        // dropped.
        QTest::newRow("goal of the wrong type")
            << Reply::json(200, R"({"path_id":7,"goal":5,"total":1,"completed":0,"unlocked_order":1})")
            << State::Failed << ""
            << "" << 0.0 << "";
        // A "current" object must carry its order; an empty object is rejected, unlike a null
        // "current".
        QTest::newRow("current without order")
            << Reply::json(200, R"({"path_id":7,"total":1,"completed":0,"unlocked_order":1,"current":{}})")
            << State::Failed << ""
            << "" << 0.0 << "";
        // Counts must be whole numbers; 1.5 is rejected rather than rounded.
        QTest::newRow("fractional count")
            << Reply::json(200, R"({"path_id":7,"total":1.5,"completed":0,"unlocked_order":1})")
            << State::Failed << ""
            << "" << 0.0 << "";
        // A transport-level failure, with no HTTP status at all, also ends in Failed.
        QTest::newRow("no connection")
            << Reply::error(TransportError::Kind::NoConnection) << State::Failed << ""
            << "" << 0.0 << "";
    }
    // Loads once from a fresh card built with the row's single reply and compares every visible
    // field against the row.
    void answerShowsOnCard() {
        QFETCH(Reply, reply);
        QFETCH(State, state);
        QFETCH(QString, title);
        QFETCH(QString, count);
        QFETCH(double, progress);
        QFETCH(QString, current);

        Card card({reply});
        // A fresh card starts in Loading before any load has run, so the loading face is what
        // shows first.
        QCOMPARE(card.card.state(), State::Loading);
        card.load();
        QCOMPARE(card.card.state(), state);
        // planLoaded turns true after any finished load, failures included. It marks that a load
        // ended, not that a plan exists.
        QVERIFY(card.card.planLoaded());
        // A failure is said in the card, never as "no plan".
        QCOMPARE(card.card.hasError(), state == State::Failed);
        // A failed first load shows its error inside the card, not as an alert.
        QVERIFY(!card.card.alertVisible());
        QCOMPARE(card.card.title(), title);
        QCOMPARE(card.card.showsCount(), !count.isEmpty());
        QCOMPARE(card.card.countText(), count);
        // Compared with a tolerance because values such as 1/3 are not exact in floating point.
        QVERIFY(qAbs(card.card.progress() - progress) < 1e-9);
        QCOMPARE(card.card.showsCurrent(), !current.isEmpty());
        QCOMPARE(card.card.currentLine(), current);
    }

    // An optional token separates three cases: a real token, a token that is an empty string, and
    // no token at all.
    void request_data() {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<std::optional<QByteArray>>("authorization");
        QTest::newRow("token") << std::optional<QString>(QStringLiteral("tok"))
                               << std::optional<QByteArray>("Bearer tok");
        // An empty token is still sent and gives the bare "Bearer " header; only an absent token
        // leaves the header out.
        QTest::newRow("empty token still sent")
            << std::optional<QString>(QString()) << std::optional<QByteArray>("Bearer ");
        QTest::newRow("signed out: no header") << std::optional<QString>() << std::optional<QByteArray>();
    }
    void request() {
        QFETCH(std::optional<QString>, token);
        QFETCH(std::optional<QByteArray>, authorization);
        // The base URL ends in a slash and has a path of its own, and the expected URL keeps
        // "/base/" with the plan path joined after it.
        QJsonObject bundle = TestPlatform::defaultBundle();
        bundle.insert(QStringLiteral("QVLApiBaseURL"), QStringLiteral("https://api.test.example/base/"));
        TestPlatform platform(bundle);
        // Every request gets a 204, so the load resolves with no plan and the check below sees an
        // empty result.
        platform.transport->fallback = [](const HttpRequest &) { return Reply::json(204, {}); };
        AppSession session;
        session.setAccessToken(token);
        QVERIFY(!Await::result(LearningPlanClient().load(session)));

        // Exactly one request: a 204 causes no retry or second call.
        QCOMPARE(platform.transport->requests.size(), 1);
        const HttpRequest &sent = platform.transport->requests.first();
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.url.toString(),
                 QStringLiteral("https://api.test.example/base/api/v1/me/learning-plan"));
        QCOMPARE(sent.header("Authorization"), authorization);
        // A GET with no body is sent without a Content-Type header.
        QCOMPARE(sent.header("Content-Type"), std::optional<QByteArray>());
        QVERIFY(sent.body.isEmpty());
        // The request carries a 60000 ms (60 s) timeout.
        QCOMPARE(sent.timeoutMs, 60000);
    }

    // A failed status is the plan's own text, whatever the server's body says.
    void failedStatusText_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
        QTest::newRow("302") << 302;
    }
    void failedStatusText() {
        QFETCH(int, status);
        TestPlatform platform;
        // The body carries a server message and code that the check below expects to be ignored.
        platform.transport->fallback = [status](const HttpRequest &) {
            return Reply::json(status, R"({"code":"x","message":"服务器的话"})");
        };
        AppSession session;
        // Await::result rethrows the load's failure, so an HTTP error arrives here as an ApiError.
        try {
            Await::result(LearningPlanClient().load(session));
            // Reached only if the load returned instead of throwing.
            QFAIL("a failed status loads nothing");
        } catch (const ApiError &error) {
            QCOMPARE(error.kind(), ApiError::Kind::Http);
            QCOMPARE(error.status(), status);
            // The message is built only from the status: for 404, the fixed text with "404" in the
            // brackets.
            QCOMPARE(error.message(), QStringLiteral("读取学习计划失败（%1）").arg(status));
        }
    }

    // "重新加载" under the failure: the plan once the service answers again; the failure goes as the retry
    // starts.
    void retryAfterFailure() {
        // The first load gets an immediate 500. The second reply is held back 20 ms so that the
        // Loading state can be seen right after reload().
        Card card({Reply::json(500, {}), Reply::json(200, fullPlan).after(20)});
        card.load();
        QCOMPARE(card.card.state(), State::Failed);
        QVERIFY(!card.card.error().isEmpty());
        // reload() switches to Loading at once and drops the error then, before the new answer
        // arrives.
        card.card.reload();
        QCOMPARE(card.card.state(), State::Loading);
        // Polls until the delayed 200 has been applied.
        QTRY_COMPARE(card.card.state(), State::Plan);
        QCOMPARE(card.card.title(), QStringLiteral("学完「有理数」"));
        QVERIFY(!card.card.hasError());
    }

    // A plan on show survives every failure of a later load; only "no plan" takes it away.
    void laterLoadAfterPlan_data() {
        QTest::addColumn<Reply>("later");
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("title");
        QTest::newRow("server error keeps it") << Reply::json(503, {}) << State::Plan << "学完「有理数」";
        QTest::newRow("no connection keeps it")
            << Reply::error(TransportError::Kind::NoConnection) << State::Plan << "学完「有理数」";
        QTest::newRow("timeout keeps it")
            << Reply::error(TransportError::Kind::TimedOut) << State::Plan << "学完「有理数」";
        QTest::newRow("cancelled keeps it")
            << Reply::error(TransportError::Kind::Cancelled) << State::Plan << "学完「有理数」";
        // A 200 with "{}" fails to decode, yet the plan already shown stays. Only 204, a non-HTTP
        // answer or a new plan replace it.
        QTest::newRow("undecodable keeps it") << Reply::json(200, "{}") << State::Plan << "学完「有理数」";
        QTest::newRow("204 clears it") << Reply::json(204, {}) << State::Empty << "";
        QTest::newRow("not HTTP clears it") << noHttpAnswer() << State::Empty << "";
        QTest::newRow("a new plan replaces it") << Reply::json(200, otherPlan) << State::Plan << "另一条路径";
    }
    void laterLoadAfterPlan() {
        QFETCH(Reply, later);
        QFETCH(State, state);
        QFETCH(QString, title);
        // The first load takes the full plan and the second takes the row's reply.
        Card card({Reply::json(200, fullPlan), later});
        card.load();
        QCOMPARE(card.card.state(), State::Plan);
        card.load();
        QCOMPARE(card.card.state(), state);
        QCOMPARE(card.card.title(), title);
    }

    // A load the tab no longer waits for (it left the screen: a chat was pushed over it, another tab was
    // chosen) writes nothing, whatever it brings: no loading face ended, no plan dropped, none shown.
    void droppedLoadWritesNothing_data() {
        QTest::addColumn<bool>("planFirst");
        QTest::addColumn<Reply>("late");
        QTest::newRow("plan on show, then cancelled")
            << true << Reply::error(TransportError::Kind::Cancelled);
        QTest::newRow("plan on show, then 204") << true << Reply::json(204, {});
        QTest::newRow("nothing yet, then a plan") << false << Reply::json(200, otherPlan);
        QTest::newRow("nothing yet, then a failure") << false << Reply::json(500, {});
    }
    void droppedLoadWritesNothing() {
        QFETCH(bool, planFirst);
        QFETCH(Reply, late);
        // The late reply is delayed 20 ms so that disappear() runs while the load is still
        // pending. Without a plan first, the late reply is the only one, and it also answers the
        // load that appear() starts later.
        Card card(planFirst ? QList<Reply>{Reply::json(200, fullPlan), late.after(20)}
                            : QList<Reply>{late.after(20)});
        if (planFirst)
            card.load();
        // Taken after the first load has finished. It is Plan when a plan was loaded first and the
        // fresh Loading state otherwise.
        const State before = card.card.state();
        // The spy is attached after the first load, so it counts only what the dropped load might
        // emit.
        QSignalSpy changed(&card.card, &LearningPlanCardViewModel::changed);
        auto load = card.card.load();
        // Leaves the screen after the load has started but before its answer comes back.
        card.card.disappear();
        Await::result(load);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(card.card.state(), before);
        // Stays false when nothing had loaded before: even a failure of the dropped load does not
        // mark the card as loaded.
        QCOMPARE(card.card.planLoaded(), planFirst);

        // Back on screen, loads count again.
        card.card.appear();
        // No load() is called here, so this only passes if appear() itself starts a load that then
        // counts.
        QTRY_COMPARE(card.card.planLoaded(), true);
    }

    // A card destroyed while its refresh runs is left alone by the answer or the failure.
    void cardGoneMidLoad_data() {
        QTest::addColumn<Reply>("late");
        QTest::newRow("plan") << Reply::json(200, fullPlan).after(20);
        QTest::newRow("failure") << Reply::json(500, {}).after(20);
    }
    void cardGoneMidLoad() {
        QFETCH(Reply, late);
        TestPlatform platform;
        platform.transport->on("GET", LearningPlanClient::planPath, late);
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        // Held in a unique_ptr so the card can be destroyed while its refresh is still pending.
        auto card = std::make_unique<LearningPlanCardViewModel>();
        card->setSession(&session);
        // The returned handle is kept and awaited after the card is gone.
        auto refresh = card->runRefresh();
        // Destroys the card within the 20 ms before the reply arrives.
        card.reset();
        // Awaiting the orphaned refresh must finish without touching the destroyed card; the test
        // checks only that it completes.
        Await::result(refresh);
        // The request was sent exactly once, before the card was destroyed.
        QCOMPARE(platform.transport->count(LearningPlanClient::planPath), 1);
    }

    // Overlapping loads: the one begun last decides, whichever answers first.
    void newestLoadWins_data() {
        QTest::addColumn<Reply>("older");
        QTest::addColumn<Reply>("newer");
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("title");
        // The older load answers last, yet the 204 of the newer load decides and the plan that
        // arrives late is dropped.
        QTest::newRow("older answers last with a plan")
            << Reply::json(200, fullPlan).after(60) << Reply::json(204, {}).after(5) << State::Empty << "";
        QTest::newRow("older answers last with 204")
            << Reply::json(204, {}).after(60) << Reply::json(200, otherPlan).after(5) << State::Plan
            << "另一条路径";
        // The newer load answers last and wins here simply because it is the newer one.
        QTest::newRow("in order") << Reply::json(200, fullPlan).after(5)
                                  << Reply::json(200, otherPlan).after(60) << State::Plan << "另一条路径";
        // When the newest load fails, an older plan that answers later is still shown. A failure
        // does not block an older success.
        QTest::newRow("newer fails: the older plan is the newest news")
            << Reply::json(200, fullPlan).after(60) << Reply::json(500, {}).after(5) << State::Plan
            << "学完「有理数」";
    }
    void newestLoadWins() {
        QFETCH(Reply, older);
        QFETCH(Reply, newer);
        QFETCH(State, state);
        QFETCH(QString, title);
        // Registered older first, so the first load gets the older reply and the second gets the
        // newer one.
        Card card({older, newer});
        // Both loads start before either is awaited, so their answers overlap.
        auto first = card.card.load();
        auto second = card.card.load();
        Await::result(first);
        Await::result(second);
        QCOMPARE(card.card.state(), state);
        QCOMPARE(card.card.title(), title);
    }

    void refreshingHoldsUntilItsLoadEnds() {
        Card card({Reply::json(200, fullPlan).after(20)});
        // Counts refreshingChanged: exactly two changes are expected, on when the refresh starts
        // and off when it ends.
        QSignalSpy refreshing(&card.card, &LearningPlanCardViewModel::refreshingChanged);
        // runRefresh() turns the indicator on before it returns, while its 20 ms reply is still
        // pending.
        auto refresh = card.card.runRefresh();
        QVERIFY(card.card.refreshing());
        Await::result(refresh);
        QVERIFY(!card.card.refreshing());
        QCOMPARE(card.card.state(), State::Plan);
        QCOMPARE(refreshing.count(), 2);

        // Leaving the screen ends the indicator at once.
        card.card.refresh();
        // refresh() also turns the indicator on at once. Its load is not awaited, so disappear()
        // below must end the indicator by itself.
        QVERIFY(card.card.refreshing());
        card.card.disappear();
        QVERIFY(!card.card.refreshing());
    }

    // Each chip opens the plan chat with exactly its question, whatever the card shows.
    void chipsAskTheirQuestion_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("load");
        QTest::addColumn<State>("state");
        // A default Reply with no load keeps the card in its starting Loading state, and the chips
        // must work there too.
        QTest::newRow("loading") << Reply() << false << State::Loading;
        QTest::newRow("empty") << Reply::json(204, {}) << true << State::Empty;
        QTest::newRow("plan") << Reply::json(200, fullPlan) << true << State::Plan;
    }
    void chipsAskTheirQuestion() {
        QFETCH(Reply, reply);
        QFETCH(bool, load);
        QFETCH(State, state);
        Card card({reply});
        if (load)
            card.load();
        QCOMPARE(card.card.state(), state);
        // The chip list is fixed and the same in every state of the card.
        const QStringList expected{QStringLiteral("我的学习计划是什么"), QStringLiteral("今天学什么"),
                                   QStringLiteral("这一课讲了什么"), QStringLiteral("我学到哪了")};
        QCOMPARE(card.card.questions(), expected);
        QSignalSpy asked(&card.card, &LearningPlanCardViewModel::chatRequested);
        // Runs from -1 to size inclusive, so one out-of-range index on each side is tried; only
        // the four valid ones may emit.
        for (int i = -1; i <= expected.size(); ++i)
            card.card.ask(i);
        QCOMPARE(asked.count(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(asked[i], (QVariantList{"qa_plan", expected[i], QString(), "学习计划问答"}));
    }
};

// No QGuiApplication is needed: the view model is tested without any QML.
QTEST_GUILESS_MAIN(TestLearningPlan)
#include "tst_learningplan.moc"
