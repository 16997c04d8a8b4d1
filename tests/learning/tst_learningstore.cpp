/*
 * Exercises LearningStore against the fake transport that TestPlatform provides. Each test builds
 * a Fixture whose session and store share that platform and queues canned replies per route. It
 * then drives loadLastPath, createFromChapter or createFromTopic, refresh or completeItem. The
 * checks cover the path on show, the remembered path id in the session and in persistent defaults,
 * the message, and the loading and busy signals. Several cases start two requests with different
 * reply delays, so that an older, slower answer arrives after a newer one and must not overwrite
 * what the newer one set.
 */
#include "Analytics.h"
#include "AppSession.h"
#include "Await.h"
#include "Fixtures.h"
#include "LearningStore.h"
#include "TestPlatform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// The defaults key under which the session keeps the last path id; failedLoad reads it directly to
// check that a 404 or 410 also removes the stored value, not only the in-memory one.
const QString lastPathKey = QStringLiteral("qvl.last_path_id");

// The route of one path as FakeTransport matches it; pathUrl(7) gives /api/v1/learning-paths/7.
QString pathUrl(qint64 pathId) {
    return QStringLiteral("/api/v1/learning-paths/%1").arg(pathId);
}

// Nested under the path route, so completeUrl(1, 101) is
// /api/v1/learning-paths/1/items/101/complete; tests count requests per route to see which path a
// completion went to.
QString completeUrl(qint64 pathId, qint64 itemId) {
    return pathUrl(pathId) + QStringLiteral("/items/%1/complete").arg(itemId);
}

// A path whose lessons 1..count have ids pathId*100 + order; the lessons before `unlocked` are completed.
QByteArray pathBody(qint64 pathId, int count = 2, int unlocked = 1) {
    QJsonArray items;
    for (int order = 1; order <= count; ++order) {
        // With pathBody(1, 3, 2) the items are 101, 102 and 103, with states Completed, Ready and
        // Locked and openable true, true and false.
        items.append(QJsonObject{{"item_id", pathId * 100 + order},
                                 {"list_order", order},
                                 {"kp_code", QStringLiteral("k%1").arg(order)},
                                 {"kp_name", QStringLiteral("知识点%1").arg(order)},
                                 {"state", order < unlocked    ? "Completed"
                                           : order == unlocked ? "Ready"
                                                               : "Locked"},
                                 {"openable", order <= unlocked}});
    }
    // unlocked_order repeats the unlocked argument, so a test can tell which copy of the path the
    // store kept from path()->unlockedOrder alone.
    const QJsonObject path{{"path_id", pathId},  {"goal_type", "chapter"},     {"goal", "学完「有理数」"},
                           {"status", "Active"}, {"unlocked_order", unlocked}, {"prefetch", 1},
                           {"items", items}};
    return QJsonDocument(path).toJson(QJsonDocument::Compact);
}

// The store fetches the path again after a completion, so only that the answer decodes matters here.
QByteArray completeBody() {
    return Fixtures::json("learning/complete.json");
}

// The optional delay in milliseconds orders concurrent answers; tests use 20, 30 and 80 so that
// one reply lands before another whatever order the requests started in.
FakeTransport::Reply ok(const QByteArray &body, int delayMs = 0) {
    return FakeTransport::Reply::json(200, body).after(delayMs);
}

// Builds the error body whose message field the store is expected to show as message(), as
// failedCreateKeepsThePathAndItsId and completionFailures compare.
FakeTransport::Reply refused(int status, const QByteArray &message, int delayMs = 0) {
    return FakeTransport::Reply::json(status, R"({"code":"x","message":")" + message + R"("})")
        .after(delayMs);
}

// Members are constructed in declaration order, so the platform exists before the session and the
// store and is destroyed after them; the store is bound to this session, so its loads and creates
// read and write this session's last path id.
struct Fixture {
    TestPlatform platform;
    AppSession session;
    LearningStore store{&session};

    FakeTransport &transport() { return *platform.transport; }
    // -1 stands for nothing on show, so a comparison with a real id fails visibly when no path is
    // loaded.
    qint64 shownPathId() const { return store.path() ? store.path()->pathId : -1; }
    // Leaves an error message in the store through a refresh the server refuses.
    void leaveErrorMessage(const QByteArray &message) {
        // Id 999 is a route that no test queues for itself, so this refused reply never answers a
        // test's own requests.
        session.setLastPathId(999);
        transport().on("GET", pathUrl(999), refused(500, message));
        // With nothing on show, refresh falls back to the stored id, so setting it is enough to
        // reach the 500 reply.
        Await::result(store.refresh());
        // A failing QCOMPARE here returns only from this helper; QTest still records the failure,
        // but the calling test goes on.
        QCOMPARE(store.message(), QString::fromUtf8(message));
    }
};

// kpCodes lists k3 before k1, and topicCreateRecordsThePromisedLessonCount expects that same order
// in the request body.
TopicCandidate candidate(qint64 lessons) {
    TopicCandidate c;
    c.chapterCode = QStringLiteral("c1");
    c.chapterName = QStringLiteral("有理数");
    c.kpCodes = {QStringLiteral("k3"), QStringLiteral("k1")};
    c.kpNames = {QStringLiteral("绝对值"), QStringLiteral("正数")};
    // The count that the analytics event reports; it is paired with a two-lesson path to show the
    // event uses this value rather than the number of items returned.
    c.lessons = lessons;
    c.estimatedMinutes = 60;
    return c;
}

// Analytics::shared is one queue for the whole run, so tests compare counts before and after an
// action instead of expecting an exact total.
QList<Analytics::Event> eventsNamed(const QString &name) {
    QList<Analytics::Event> found;
    for (const Analytics::Event &event : Analytics::shared().queuedEvents()) {
        if (event.name == name)
            found.append(event);
    }
    return found;
}

} // namespace

// Lets the data-driven tests carry Reply values through QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(FakeTransport::Reply)

// Replies of one route are used in the order they were queued (the last keeps answering), so every test
// queues a route's replies before the first request reaches it.
class TestLearningStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- loading the last path

    void withoutAStoredIdNothingIsLoaded() {
        Fixture f;
        QSignalSpy loading(&f.store, &LearningStore::loadingChanged);
        // With no stored id the load ends without a request, so loadingChanged never fires.
        Await::result(f.store.loadLastPath());
        QVERIFY(f.transport().requests.isEmpty());
        QCOMPARE(loading.count(), 0);
        QVERIFY(!f.store.hasPath());
    }

    void theStoredPathIsLoadedAndAnEarlierMessageStays() {
        Fixture f;
        f.leaveErrorMessage("稍后再试");
        f.session.setLastPathId(7);
        // The 20 ms delay keeps the load pending right after loadLastPath returns, so loading()
        // can be seen true.
        f.transport().on("GET", pathUrl(7), ok(pathBody(7), 20));
        QSignalSpy loading(&f.store, &LearningStore::loadingChanged);
        QSignalSpy pathChanged(&f.store, &LearningStore::pathChanged);

        auto load = f.store.loadLastPath();
        QVERIFY(f.store.loading());
        Await::result(load);
        QVERIFY(!f.store.loading());
        // Two notifications: one as loading starts and one as it ends.
        QCOMPARE(loading.count(), 2);
        QCOMPARE(pathChanged.count(), 1);
        QCOMPARE(f.shownPathId(), 7);
        // The message left by the refused refresh of path 999 survives a later successful load.
        QCOMPARE(f.store.message(), QStringLiteral("稍后再试"));
    }

    // Only a server that says the path is gone makes the learner start over; a failure on the way keeps the
    // path for the next try, and is never an alert.
    void failedLoad_data() {
        QTest::addColumn<FakeTransport::Reply>("reply");
        QTest::addColumn<bool>("forgets");
        QTest::newRow("404") << refused(404, "学习路径不存在") << true;
        QTest::newRow("410") << refused(410, "学习路径已删除") << true;
        QTest::newRow("500") << refused(500, "服务器内部错误") << false;
        // A 503 with an empty body, without the code and message shape that refused builds.
        QTest::newRow("503") << FakeTransport::Reply::json(503, "") << false;
        QTest::newRow("401 after renewal") << refused(401, "登录已失效") << false;
        QTest::newRow("403") << refused(403, "没有权限") << false;
        // A 200 answer that lacks most path fields counts as undecodable and must not forget the
        // id either.
        QTest::newRow("undecodable path") << ok(R"({"path_id":7})") << false;
        QTest::newRow("no HTTP answer") << FakeTransport::Reply::json(-1, "") << false;
        QTest::newRow("no connection")
            << FakeTransport::Reply::error(TransportError::Kind::NoConnection) << false;
        QTest::newRow("timeout") << FakeTransport::Reply::error(TransportError::Kind::TimedOut) << false;
    }
    void failedLoad() {
        QFETCH(FakeTransport::Reply, reply);
        QFETCH(bool, forgets);
        // Each row runs twice. With onShow, the first queued reply serves an initial successful
        // load and the row's reply serves the second load; without it, the row's reply serves the
        // only load.
        for (const bool onShow : {true, false}) { // from an earlier appearance, or at the start
            Fixture f;
            f.session.setLastPathId(7);
            if (onShow)
                f.transport().on("GET", pathUrl(7), ok(pathBody(7)));
            f.transport().on("GET", pathUrl(7), reply);
            if (onShow)
                Await::result(f.store.loadLastPath());
            // Created after the initial load, so only messages from the failing load are counted.
            QSignalSpy errors(&f.store, &LearningStore::messageChanged);

            Await::result(f.store.loadLastPath());

            QCOMPARE(errors.count(), 0);
            QVERIFY(!f.store.alertVisible());
            QVERIFY(!f.store.loading());
            QCOMPARE(f.store.hasPath(), onShow && !forgets);
            // Not knowing the path is not having none: with nothing on show, the failure stands in its place.
            QCOMPARE(f.store.hasError(), !onShow && !forgets);
            QCOMPARE(f.session.lastPathId(), forgets ? std::nullopt : std::optional<qint64>(7));
            QCOMPARE(f.platform.defaults->contains(lastPathKey), !forgets);
            // A fresh AppSession reads the id back from persistent defaults, which shows that
            // forgetting or keeping it reached storage, not just memory.
            AppSession relaunched;
            QCOMPARE(relaunched.lastPathId(), f.session.lastPathId());
        }
    }

    // A load that answers after a path was created (whichever started first) neither replaces the new path
    // nor forgets its id.
    void staleLoadNeverUndoesACreatedPath_data() {
        QTest::addColumn<FakeTransport::Reply>("loadReply");
        QTest::addColumn<bool>("createFirst");
        // Load replies take 80 ms and the create's takes 20 ms, so the create answers first
        // whichever request started first.
        const FakeTransport::Reply found = ok(pathBody(1), 80);
        const FakeTransport::Reply gone = refused(404, "学习路径不存在", 80);
        QTest::newRow("load first, old path found") << found << false;
        QTest::newRow("load first, old path gone") << gone << false;
        QTest::newRow("create first, old path found") << found << true;
        QTest::newRow("create first, old path gone") << gone << true;
    }
    void staleLoadNeverUndoesACreatedPath() {
        QFETCH(FakeTransport::Reply, loadReply);
        QFETCH(bool, createFirst);
        Fixture f;
        f.session.setLastPathId(1);
        f.transport().on("GET", pathUrl(1), loadReply);
        f.transport().on("POST", QStringLiteral("/api/v1/learning-paths"), ok(pathBody(2), 20));
        QSignalSpy loading(&f.store, &LearningStore::loadingChanged);

        auto first = createFirst ? f.store.createFromChapter(QStringLiteral("c2")) : f.store.loadLastPath();
        auto second = createFirst ? f.store.loadLastPath() : f.store.createFromChapter(QStringLiteral("c2"));
        // Waits for the create's future in both orders, since it is the one that answers first.
        Await::result(createFirst ? first : second);
        QCOMPARE(f.shownPathId(), 2);
        QVERIFY(f.store.loading()); // the load still runs
        Await::result(createFirst ? second : first);

        QCOMPARE(f.shownPathId(), 2);
        // Even when the late load answers 404 for path 1, the stored id stays that of the created
        // path.
        QCOMPARE(f.session.lastPathId(), std::optional<qint64>(2));
        QVERIFY(!f.store.loading());
        // Exactly one rise and one fall of loading over both requests together.
        QCOMPARE(loading.count(), 2);
    }

    // --- creating

    void createShowsAndRemembersThePath() {
        Fixture f;
        f.leaveErrorMessage("旧的错误");
        f.transport().on("POST", QStringLiteral("/api/v1/learning-paths"), ok(pathBody(42), 20));
        // Baseline for the shared analytics queue, which earlier tests may already have filled.
        const int eventsBefore = int(eventsNamed(QStringLiteral("topic_path_create")).size());
        QSignalSpy busy(&f.store, &LearningStore::busyChanged);

        auto create = f.store.createFromChapter(QStringLiteral("math-g7a-c1"));
        QVERIFY(f.store.busy());
        QVERIFY(!f.store.alertVisible()); // cleared as the create starts
        Await::result(create);

        QCOMPARE(f.shownPathId(), 42);
        QCOMPARE(f.session.lastPathId(), std::optional<qint64>(42));
        QCOMPARE(f.platform.defaults->integerValue(lastPathKey), 42);
        QVERIFY(!f.store.busy());
        QCOMPARE(busy.count(), 2);
        // The last request is the POST; the earlier one is the refused refresh from
        // leaveErrorMessage.
        const QJsonObject body = QJsonDocument::fromJson(f.transport().requests.last().body).object();
        QCOMPARE(body.value("chapter_id").toString(), QStringLiteral("math-g7a-c1"));
        QCOMPARE(body.value("options").toObject().value("prefetch"), QJsonValue(1));
        // A chapter create records no topic_path_create event; only the topic create does, as the
        // next test checks.
        QCOMPARE(eventsNamed(QStringLiteral("topic_path_create")).size(), eventsBefore);
    }

    void failedCreateKeepsThePathAndItsId() {
        Fixture f;
        f.session.setLastPathId(5);
        f.transport().on("GET", pathUrl(5), ok(pathBody(5)));
        Await::result(f.store.loadLastPath());
        f.transport().on("POST", QStringLiteral("/api/v1/learning-paths"), refused(400, "章节不存在"));

        // The 400 answer arrives after path 5 was loaded and remembered.
        Await::result(f.store.createFromChapter(QStringLiteral("nope")));

        // The refused create's message is shown while the loaded path and the stored id stay as
        // they were.
        QCOMPARE(f.store.message(), QStringLiteral("章节不存在"));
        QCOMPARE(f.shownPathId(), 5);
        QCOMPARE(f.session.lastPathId(), std::optional<qint64>(5));
        QVERIFY(!f.store.loading());
    }

    void topicCreateRecordsThePromisedLessonCount() {
        Fixture f;
        f.transport().on("POST", QStringLiteral("/api/v1/learning-paths"), ok(pathBody(8, 2)));
        const int before = int(eventsNamed(QStringLiteral("topic_path_create")).size());

        Await::result(f.store.createFromTopic(candidate(4)));

        const QList<Analytics::Event> events = eventsNamed(QStringLiteral("topic_path_create"));
        QCOMPARE(events.size(), before + 1);
        // The property is "4", taken from the candidate, although the returned path has only two
        // items.
        QCOMPARE(events.last().props,
                 (QHash<QString, QString>{{QStringLiteral("lessons"), QStringLiteral("4")}}));
        const QJsonObject body = QJsonDocument::fromJson(f.transport().requests.last().body).object();
        QCOMPARE(body.value("goal_type").toString(), QStringLiteral("topic"));
        QCOMPARE(body.value("kp_codes").toArray(), (QJsonArray{"k3", "k1"}));
        QCOMPARE(f.session.lastPathId(), std::optional<qint64>(8));
    }

    // The path exists on the server once created: the learner finds it next time even if the learning home
    // closed while it was being made.
    void createOutlivesItsStore() {
        TestPlatform platform;
        AppSession session;
        platform.transport->on("POST", QStringLiteral("/api/v1/learning-paths"), ok(pathBody(9), 30));
        // The store is deleted while its create is pending; the future still resolves, and the
        // session, which outlives the store, receives id 9.
        auto *store = new LearningStore(&session);
        auto create = store->createFromChapter(QStringLiteral("c1"));
        delete store;
        Await::result(create);
        QCOMPARE(session.lastPathId(), std::optional<qint64>(9));
    }

    // --- refreshing

    void refreshFallsBackToTheStoredId() {
        Fixture f;
        // With neither a path on show nor a stored id, refresh sends nothing.
        Await::result(f.store.refresh());
        QVERIFY(f.transport().requests.isEmpty());

        f.session.setLastPathId(3);
        f.transport().on("GET", pathUrl(3), ok(pathBody(3)));
        QSignalSpy loading(&f.store, &LearningStore::loadingChanged);
        Await::result(f.store.refresh());
        QCOMPARE(f.shownPathId(), 3);
        QCOMPARE(loading.count(), 2); // a fetch is a load like any other
    }

    void refreshFetchesThePathOnShowAndKeepsItOnFailure() {
        Fixture f;
        f.session.setLastPathId(3);
        f.transport().on("GET", pathUrl(3), ok(pathBody(3)));
        // The second reply on this route answers the refresh; the first served the initial load.
        f.transport().on("GET", pathUrl(3), FakeTransport::Reply::error(TransportError::Kind::NoConnection));
        Await::result(f.store.loadLastPath());
        f.session.setLastPathId(4); // remembered elsewhere meanwhile: the refresh stays with what is on show
        QSignalSpy loading(&f.store, &LearningStore::loadingChanged);

        Await::result(f.store.refresh());

        // No request goes to path 4: refresh asked again for path 3, the one on show.
        QCOMPARE(f.transport().count(pathUrl(4)), 0);
        QCOMPARE(f.shownPathId(), 3);
        // The store shows the transport's own text for the error kind.
        QCOMPARE(f.store.message(), TransportError::fromKind(TransportError::Kind::NoConnection).message());
        QVERIFY(!f.store.message().isEmpty());
        QCOMPARE(loading.count(), 2);
    }

    // A request aborted on purpose is no failure: nothing to alert the learner about.
    void aCancelledRequestLeavesNoMessage() {
        Fixture f;
        f.session.setLastPathId(3);
        // The fallback answers every route, so the refresh, the create and the completion are all
        // cancelled.
        f.transport().fallback = [](const HttpRequest &) {
            return FakeTransport::Reply::error(TransportError::Kind::Cancelled);
        };
        QSignalSpy message(&f.store, &LearningStore::messageChanged);
        Await::result(f.store.refresh());
        Await::result(f.store.createFromChapter(QStringLiteral("c1")));
        // completeItem resolves false when the completion was not posted, cancellation included.
        QVERIFY(!Await::result(f.store.completeItem(3, 7)));
        QVERIFY(!f.store.alertVisible());
        QCOMPARE(message.count(), 0);
    }

    void refreshKeepsAnEarlierMessageAndNotifiesOnlyChanges() {
        Fixture f;
        f.leaveErrorMessage("旧的错误");
        f.session.setLastPathId(3);
        f.transport().on("GET", pathUrl(3), ok(pathBody(3)));
        QSignalSpy pathChanged(&f.store, &LearningStore::pathChanged);
        Await::result(f.store.refresh());
        Await::result(f.store.refresh()); // the same copy again
        // The second identical copy emits no pathChanged.
        QCOMPARE(pathChanged.count(), 1);
        QCOMPARE(f.store.message(), QStringLiteral("旧的错误"));

        QSignalSpy errors(&f.store, &LearningStore::messageChanged);
        // Dismissing twice notifies once: the second call has no message left to clear.
        f.store.dismissMessage();
        f.store.dismissMessage();
        QCOMPARE(errors.count(), 1);
    }

    // --- completing

    void completionRefetchesThePathOnShow() {
        Fixture f;
        f.session.setLastPathId(1);
        // The first reply serves the initial load with lesson 1 ready; the second serves the fetch
        // after completing, with lesson 2 ready.
        f.transport().on("GET", pathUrl(1), ok(pathBody(1, 3, 1)));
        f.transport().on("GET", pathUrl(1), ok(pathBody(1, 3, 2)));
        Await::result(f.store.loadLastPath());
        f.transport().on("POST", completeUrl(1, 101), ok(completeBody()));
        QSignalSpy loading(&f.store, &LearningStore::loadingChanged);

        QVERIFY(Await::result(f.store.completeItem(1, 101)));

        const HttpRequest post = f.transport().requestsTo(completeUrl(1, 101)).first();
        QCOMPARE(post.body, QByteArray("{}"));
        QCOMPARE(f.store.path()->unlockedOrder, 2);
        QCOMPARE(f.store.path()->items[0].state, LessonState::completed);
        QVERIFY(f.store.path()->items[1].openable);
        // The refetch counts as a load, with one rise and one fall.
        QCOMPARE(loading.count(), 2);
        QVERIFY(!f.store.alertVisible());
    }

    // A lesson page of an older path completes that path's lesson, not the lesson of that id in whatever path
    // is on show now; the path on show is not fetched for it.
    void completionGoesToTheLessonsOwnPath() {
        Fixture f;
        f.session.setLastPathId(2);
        f.transport().on("GET", pathUrl(2), ok(pathBody(2)));
        Await::result(f.store.loadLastPath());
        f.transport().on("POST", completeUrl(1, 101), ok(completeBody()));
        // Baseline so the check below can show that the completion adds no fetch of path 2.
        const int fetchesBefore = f.transport().count(pathUrl(2));

        QVERIFY(Await::result(f.store.completeItem(1, 101)));

        QCOMPARE(f.transport().count(completeUrl(1, 101)), 1);
        QCOMPARE(f.transport().count(completeUrl(2, 101)), 0);
        QCOMPARE(f.transport().count(pathUrl(1)), 0);
        QCOMPARE(f.transport().count(pathUrl(2)), fetchesBefore);
        QCOMPARE(f.shownPathId(), 2);
    }

    void completionWithoutAPathOnShowStillPosts() {
        Fixture f;
        f.transport().on("POST", completeUrl(4, 401), ok(completeBody()));
        QVERIFY(Await::result(f.store.completeItem(4, 401)));
        // The POST is the only request: with nothing on show, nothing is fetched after it.
        QCOMPARE(f.transport().requests.size(), 1);
        QVERIFY(!f.store.hasPath());
    }

    void completionFailures_data() {
        QTest::addColumn<FakeTransport::Reply>("postReply");
        QTest::addColumn<FakeTransport::Reply>("fetchReply");
        QTest::addColumn<bool>("posted");
        QTest::addColumn<QString>("message");
        // In the first three rows nothing was posted, so fetchReply is never used; it is queued
        // only so that any unexpected fetch would have an answer.
        QTest::newRow("refused") << refused(409, "请先完成前面的课程") << ok(pathBody(1, 3, 2)) << false
                                 << "请先完成前面的课程";
        QTest::newRow("answer without path_status")
            << ok(R"({"item_id":101,"state":"Completed","unlocked_order":2})") << ok(pathBody(1, 3, 2))
            << false << "响应格式不正确";
        QTest::newRow("no HTTP answer")
            << FakeTransport::Reply::json(-1, "") << ok(pathBody(1, 3, 2)) << false << "无响应";
        // The POST succeeds but the following fetch is refused: completeItem still resolves true,
        // and the message is the fetch's.
        QTest::newRow("posted, fetch refused")
            << ok(completeBody()) << refused(502, "服务暂时不可用") << true << "服务暂时不可用";
    }
    void completionFailures() {
        QFETCH(FakeTransport::Reply, postReply);
        QFETCH(FakeTransport::Reply, fetchReply);
        QFETCH(bool, posted);
        QFETCH(QString, message);
        Fixture f;
        f.session.setLastPathId(1);
        f.transport().on("GET", pathUrl(1), ok(pathBody(1, 3, 1)));
        f.transport().on("GET", pathUrl(1), fetchReply);
        Await::result(f.store.loadLastPath());
        f.transport().on("POST", completeUrl(1, 101), postReply);
        const int fetchesBefore = f.transport().count(pathUrl(1));

        QCOMPARE(Await::result(f.store.completeItem(1, 101)), posted);

        QCOMPARE(f.store.message(), message);
        // A fetch follows only a successful POST.
        QCOMPARE(f.transport().count(pathUrl(1)) - fetchesBefore, posted ? 1 : 0);
        // unlockedOrder stays 1 in every row: failed posts never fetch, and the posted row's fetch
        // is refused.
        QCOMPARE(f.store.path()->unlockedOrder, 1); // the old copy stays
        QVERIFY(!f.store.loading());
    }

    // A refresh that began before a completion answers with the path as it was: it must not lock the lesson
    // again.
    void staleRefreshDoesNotUndoACompletion() {
        Fixture f;
        f.session.setLastPathId(1);
        f.transport().on("GET", pathUrl(1), ok(pathBody(1, 3, 1)));
        f.transport().on("GET", pathUrl(1), ok(pathBody(1, 3, 1), 80)); // the refresh's slow answer
        f.transport().on("GET", pathUrl(1), ok(pathBody(1, 3, 2)));     // the fetch after the completion
        Await::result(f.store.loadLastPath());
        f.transport().on("POST", completeUrl(1, 101), ok(completeBody()));

        // The refresh takes the 80 ms reply, while the completion's POST and its fetch answer at
        // once, so the completion's newer copy lands first.
        auto refresh = f.store.refresh();
        QVERIFY(Await::result(f.store.completeItem(1, 101)));
        QCOMPARE(f.store.path()->unlockedOrder, 2);
        Await::result(refresh);
        // The slow refresh's older copy, with unlocked order 1, arrives afterwards and is not
        // applied.
        QCOMPARE(f.store.path()->unlockedOrder, 2);
    }

    void withoutASessionNothingIsSent() {
        TestPlatform platform;
        // A store built without a session; loads, creates and completions all end without touching
        // the transport.
        LearningStore store;
        Await::result(store.loadLastPath());
        Await::result(store.createFromChapter(QStringLiteral("c1")));
        QVERIFY(!Await::result(store.completeItem(1, 1)));
        QVERIFY(platform.transport->requests.isEmpty());
        // No request started, so loading is still false.
        QVERIFY(!store.loading());
    }
};

QTEST_GUILESS_MAIN(TestLearningStore)
#include "tst_learningstore.moc"
