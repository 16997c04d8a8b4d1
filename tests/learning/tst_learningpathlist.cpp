/*
 * Tests LearningPathListViewModel, the view model behind the learning-path list. It checks the
 * header's progress line and fraction, which rows count as current, row order and connectors, and
 * how a new path is merged into the row model one row at a time. It also checks how the list
 * follows a LearningStore and refreshes through it, and what happens when the list or the store is
 * destroyed mid-refresh. pathOf builds a path in memory for setPath; pathBody builds the JSON that
 * the fake transport serves to the store. In the store tests the same GET is registered twice: the
 * first reply serves loadLastPath, and the second, delayed by after(30), serves the refresh.
 */
#include "AppSession.h"
#include "Await.h"
#include "LearningPathListViewModel.h"
#include "LearningStore.h"
#include "TestPlatform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// Per-lesson input shared by both helpers. openable defaults to true, so only locked lessons need
// to spell out false.
struct Lesson {
    qint64 itemId;
    qint64 listOrder;
    const char *state;
    bool openable = true;
};

// kpCode and kpName are derived from itemId (item 3 gives "kp3"). Two calls with the same lessons
// therefore build equal items, which lets a re-sent path look unchanged. The default pathId 5 is
// what rowsFollowTheArrayNotTheListOrder expects from every row.
LearningPathView pathOf(qint64 unlockedOrder, const QList<Lesson> &lessons, qint64 pathId = 5) {
    LearningPathView path;
    path.pathId = pathId;
    path.goalType = QStringLiteral("chapter");
    path.goal = QStringLiteral("学完「有理数」");
    path.status = QStringLiteral("Active");
    path.unlockedOrder = unlockedOrder;
    path.prefetch = 1;
    for (const Lesson &lesson : lessons) {
        LearningItemView item;
        item.itemId = lesson.itemId;
        item.listOrder = lesson.listOrder;
        item.kpCode = QStringLiteral("kp%1").arg(lesson.itemId);
        item.kpName = QStringLiteral("知识点%1").arg(lesson.itemId);
        item.state = QString::fromLatin1(lesson.state);
        item.openable = lesson.openable;
        path.items.append(item);
    }
    return path;
}

// Uses the server's snake_case field names. kp_code and kp_name are constants because the store
// tests only check counts and the progress line.
QByteArray pathBody(qint64 pathId, qint64 unlockedOrder, const QList<Lesson> &lessons) {
    QJsonArray items;
    for (const Lesson &lesson : lessons) {
        items.append(QJsonObject{{"item_id", lesson.itemId},
                                 {"list_order", lesson.listOrder},
                                 {"kp_code", "k"},
                                 {"kp_name", "名"},
                                 {"state", lesson.state},
                                 {"openable", lesson.openable}});
    }
    return QJsonDocument(QJsonObject{{"path_id", pathId},
                                     {"goal_type", "chapter"},
                                     {"goal", "学完「整式的加减」"},
                                     {"status", "Active"},
                                     {"unlocked_order", unlockedOrder},
                                     {"prefetch", 1},
                                     {"items", items}})
        .toJson(QJsonDocument::Compact);
}

// Flattens the rows so a whole column can be checked with one QCOMPARE.
QList<bool> currentFlags(const LearningPathListViewModel &list) {
    QList<bool> flags;
    for (const PathNodeRow &row : list.rows())
        flags.append(row.isCurrent());
    return flags;
}

QList<qint64> rowIds(const LearningPathListViewModel &list) {
    QList<qint64> ids;
    for (const PathNodeRow &row : list.rows())
        ids.append(row.itemId());
    return ids;
}

} // namespace

// Lets QTest::addColumn and QFETCH carry QList<Lesson> as a data column.
Q_DECLARE_METATYPE(QList<Lesson>)

class TestLearningPathList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The header's counts, its progress line and bar, and which row is the current lesson.
    void header_data() {
        QTest::addColumn<qint64>("unlockedOrder");
        QTest::addColumn<QList<Lesson>>("lessons");
        QTest::addColumn<QString>("progressLine");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QList<bool>>("current");

        // With no lessons the fraction is 0, not 0 divided by 0, and the current lesson still
        // echoes unlockedOrder.
        QTest::newRow("no lessons") << qint64(1) << QList<Lesson>{} << "已完成 0 / 0 课 · 当前第 1 课" << 0.0
                                    << QList<bool>{};
        QTest::newRow("first of three")
            << qint64(1) << QList<Lesson>{{1, 1, "Ready"}, {2, 2, "Locked", false}, {3, 3, "Locked", false}}
            << "已完成 0 / 3 课 · 当前第 1 课" << 0.0 << QList<bool>{true, false, false};
        // One Completed lesson out of four gives 1 / 4 = 0.25. The row whose listOrder equals
        // unlockedOrder 2 is current.
        QTest::newRow("second of four")
            << qint64(2)
            << QList<Lesson>{{1, 1, "Completed"},
                             {2, 2, "Generating"},
                             {3, 3, "Locked", false},
                             {4, 4, "Locked", false}}
            << "已完成 1 / 4 课 · 当前第 2 课" << 0.25 << QList<bool>{false, true, false, false};
        // Item 2 has listOrder 2, matching unlockedOrder, but is Completed, so no row is current.
        QTest::newRow("all completed, none current")
            << qint64(2) << QList<Lesson>{{1, 1, "Completed"}, {2, 2, "Completed"}}
            << "已完成 2 / 2 课 · 当前第 2 课" << 1.0 << QList<bool>{false, false};
        QTest::newRow("unlocked order matches nothing")
            << qint64(0) << QList<Lesson>{{1, 1, "Ready"}, {2, 2, "Locked", false}}
            << "已完成 0 / 2 课 · 当前第 0 课" << 0.0 << QList<bool>{false, false};
        // The progress line shows unlockedOrder 9 as it is, even though only one lesson exists.
        QTest::newRow("unlocked order beyond the lessons")
            << qint64(9) << QList<Lesson>{{1, 1, "Completed"}} << "已完成 1 / 1 课 · 当前第 9 课" << 1.0
            << QList<bool>{false};
        // Only the exact string "Completed" counts, so the count is 1 / 3. Item 1 is not current
        // because its listOrder 1 differs from 2.
        QTest::newRow("lower-case completed does not count")
            << qint64(2) << QList<Lesson>{{1, 1, "completed"}, {2, 2, "Ready"}, {3, 3, "Completed"}}
            << "已完成 1 / 3 课 · 当前第 2 课" << 1.0 / 3.0 << QList<bool>{false, true, false};
        // Every lesson matches unlockedOrder 2, and each non-completed match is current. Ready and
        // Failed both count, so two rows are current at once.
        QTest::newRow("two lessons share the unlocked order")
            << qint64(2) << QList<Lesson>{{1, 2, "Ready"}, {2, 2, "Failed"}, {3, 2, "Completed"}}
            << "已完成 1 / 3 课 · 当前第 2 课" << 1.0 / 3.0 << QList<bool>{true, true, false};
    }
    void header() {
        QFETCH(qint64, unlockedOrder);
        QFETCH(QList<Lesson>, lessons);
        QFETCH(QString, progressLine);
        QFETCH(double, fraction);
        QFETCH(QList<bool>, current);

        LearningPathListViewModel list;
        list.setPath(pathOf(unlockedOrder, lessons));
        QCOMPARE(list.caption(), QStringLiteral("我的学习路径"));
        QCOMPARE(list.goal(), QStringLiteral("学完「有理数」"));
        QCOMPARE(list.progressLine(), progressLine);
        // QCOMPARE on doubles compares fuzzily, so 1.0 / 3.0 matches the model's computed
        // fraction.
        QCOMPARE(list.progressFraction(), fraction);
        QCOMPARE(list.lessonCount(), lessons.size());
        QCOMPARE(currentFlags(list), current);
    }

    // Rows keep the server's order; the last array element is the one without a connector.
    void rowsFollowTheArrayNotTheListOrder() {
        LearningPathListViewModel list;
        // The array order differs from listOrder. Item 10 (listOrder 1) sits at index 1 and is the
        // current one.
        list.setPath(pathOf(1, {{30, 3, "Locked", false}, {10, 1, "Ready"}, {20, 2, "Locked", false}}));
        QCOMPARE(rowIds(list), (QList<qint64>{30, 10, 20}));
        QList<bool> last;
        for (const PathNodeRow &row : list.rows()) {
            last.append(row.isLast());
            QCOMPARE(row.pathId(), 5);
        }
        QCOMPARE(last, (QList<bool>{false, false, true}));
        QVERIFY(!list.rows()[2].hasConnector());
        QCOMPARE(list.rows()[1].isCurrent(), true);
    }

    // A fetched copy of the same lessons changes the rows that look different, in place; rows come and go
    // only with their lessons, and the model is never reset.
    void rowsAreKeptPerLesson() {
        LearningPathListViewModel list;
        ListModelBase *model = list.rowModel();
        // The reset spy must stay at zero: every change has to arrive as row inserts, removals or
        // dataChanged.
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QSignalSpy pathChanged(&list, &LearningPathListViewModel::pathChanged);
        list.setPath(pathOf(1, {{1, 1, "Ready"}, {2, 2, "Locked", false}, {3, 3, "Locked", false}}));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(model->count(), 3);

        // The first lesson completed, the second unlocked: the same rows, two of them with new looks.
        list.setPath(pathOf(2, {{1, 1, "Completed"}, {2, 2, "Ready"}, {3, 3, "Locked", false}}));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(pathChanged.count(), 2);
        // Rows 0 (Ready→Completed) and 1 (Locked→Ready) each get one dataChanged; row 2 is
        // unchanged and gets none.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed[0].at(0).toModelIndex().row(), 0);
        QCOMPARE(changed[1].at(0).toModelIndex().row(), 1);
        QVERIFY(list.rows()[1].isCurrent());
        QCOMPARE(list.rows()[1].subtitle(), QStringLiteral("可以开始学"));
        QCOMPARE(model->get(0).value("subtitle").toString(), QStringLiteral("已完成"));

        // The same path again changes nothing.
        list.setPath(pathOf(2, {{1, 1, "Completed"}, {2, 2, "Ready"}, {3, 3, "Locked", false}}));
        QCOMPARE(pathChanged.count(), 2);
        QCOMPARE(changed.count(), 2);

        // A lesson gone, one new: one row out, one row in.
        list.setPath(pathOf(2, {{2, 2, "Ready"}, {3, 3, "Locked", false}, {4, 4, "Locked", false}}));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(rowIds(list), (QList<qint64>{2, 3, 4}));
        QVERIFY(!list.rows()[2].hasConnector());
        QVERIFY(list.rows()[1].hasConnector()); // no longer the last

        // Repeated ids (a server fault) still get a row each.
        list.setPath(pathOf(1, {{7, 1, "Ready"}, {7, 2, "Locked", false}}));
        QCOMPARE(list.rows().size(), 2);
        QCOMPARE(list.rows()[1].subtitle(), QStringLiteral("完成上一课后解锁"));

        // Clearing the path empties the model by removing rows, still without a reset, and the
        // fraction falls back to 0.
        list.setPath(std::nullopt);
        QVERIFY(list.rows().isEmpty());
        QCOMPARE(model->count(), 0);
        QVERIFY(!list.hasPath());
        QCOMPARE(list.progressFraction(), 0.0);
        QCOMPARE(reset.count(), 0);
    }

    // The list shows the store's path and follows it; pulling down fetches it again through the store, and
    // `refreshing` holds until the fetch has ended.
    void followsTheStoreAndRefreshesThroughIt() {
        TestPlatform platform;
        AppSession session;
        session.setAccessToken(QStringLiteral("at"));
        session.setLastPathId(5);
        // The first reply answers loadLastPath. The second, 30 ms later, answers the refresh,
        // which leaves time to see refreshing as true.
        platform.transport->on("GET", QStringLiteral("/api/v1/learning-paths/5"),
                               FakeTransport::Reply::json(200, pathBody(5, 1, {{1, 1, "Ready"}})));
        platform.transport->on(
            "GET", QStringLiteral("/api/v1/learning-paths/5"),
            FakeTransport::Reply::json(200, pathBody(5, 2, {{1, 1, "Completed"}, {2, 2, "Ready"}}))
                .after(30));
        LearningStore store(&session);
        Await::result(store.loadLastPath());

        LearningPathListViewModel list;
        // setStore shows the store's already-loaded path at once; it makes no request of its own,
        // as the count of 2 below confirms.
        list.setStore(&store);
        QCOMPARE(list.pathId(), 5);
        QCOMPARE(list.progressLine(), QStringLiteral("已完成 0 / 1 课 · 当前第 1 课"));
        QCOMPARE(list.scene(), QStringLiteral("learning"));

        QSignalSpy refreshing(&list, &LearningPathListViewModel::refreshingChanged);
        // runRefresh sets refreshing before it returns the task, so the flag is true before the
        // fetch ends.
        auto task = list.runRefresh();
        QVERIFY(list.refreshing());
        Await::result(task);
        QVERIFY(!list.refreshing());
        // One change to true and one back to false.
        QCOMPARE(refreshing.count(), 2);
        QCOMPARE(list.progressLine(), QStringLiteral("已完成 1 / 2 课 · 当前第 2 课"));
        QCOMPARE(platform.transport->count(QStringLiteral("/api/v1/learning-paths/5")), 2);
    }

    // A refresh the server refuses leaves the path on show; the store keeps the message for the alert.
    void aFailedRefreshKeepsThePath() {
        TestPlatform platform;
        AppSession session;
        session.setAccessToken(QStringLiteral("at"));
        session.setLastPathId(5);
        platform.transport->on("GET", QStringLiteral("/api/v1/learning-paths/5"),
                               FakeTransport::Reply::json(200, pathBody(5, 1, {{1, 1, "Ready"}})));
        platform.transport->on("GET", QStringLiteral("/api/v1/learning-paths/5"),
                               FakeTransport::Reply::json(503, R"({"message":"服务繁忙"})"));
        LearningStore store(&session);
        Await::result(store.loadLastPath());
        LearningPathListViewModel list;
        list.setStore(&store);
        Await::result(list.runRefresh());
        QVERIFY(!list.refreshing());
        QCOMPARE(list.lessonCount(), 1);
        QCOMPARE(store.message(), QStringLiteral("服务繁忙"));
    }

    // A refresh outlived by the list, or by the store it runs through, ends without touching either.
    void aRefreshOutlivedByListOrStore_data() {
        QTest::addColumn<bool>("listGoes");
        QTest::newRow("list gone") << true;
        QTest::newRow("store gone") << false;
    }
    void aRefreshOutlivedByListOrStore() {
        QFETCH(bool, listGoes);
        TestPlatform platform;
        AppSession session;
        session.setAccessToken(QStringLiteral("at"));
        session.setLastPathId(5);
        const QString path = QStringLiteral("/api/v1/learning-paths/5");
        platform.transport->on("GET", path,
                               FakeTransport::Reply::json(200, pathBody(5, 1, {{1, 1, "Ready"}})));
        platform.transport->on(
            "GET", path,
            FakeTransport::Reply::json(200, pathBody(5, 2, {{1, 1, "Completed"}, {2, 2, "Ready"}}))
                .after(30));
        // Both objects are owned by unique_ptr so that either can be destroyed while the refresh
        // is in flight.
        auto store = std::make_unique<LearningStore>(&session);
        Await::result(store->loadLastPath());
        auto list = std::make_unique<LearningPathListViewModel>();
        list->setStore(store.get());
        auto task = list->runRefresh();
        if (listGoes)
            list.reset();
        else
            store.reset();
        // The request still completes on the transport either way, so both GETs are counted.
        Await::result(task);
        QCOMPARE(platform.transport->count(path), 2);
        // When only the store went away, the surviving list has dropped it and cleared refreshing.
        if (list) {
            QVERIFY(!list->store());
            QVERIFY(!list->refreshing());
        } else {
            // When only the list went away, the store still took the refreshed path, and a new
            // list shows it.
            LearningPathListViewModel again;
            again.setStore(store.get());
            QCOMPARE(again.progressLine(), QStringLiteral("已完成 1 / 2 课 · 当前第 2 课"));
        }
    }

    // Without a store the refresh returns at once and refreshingChanged never fires.
    void refreshWithoutAStoreDoesNothing() {
        LearningPathListViewModel list;
        QSignalSpy refreshing(&list, &LearningPathListViewModel::refreshingChanged);
        Await::result(list.runRefresh());
        QCOMPARE(refreshing.count(), 0);
    }

    // The list lets go of a store that is destroyed.
    void aStoreThatGoesAwayLeavesAnEmptyList() {
        TestPlatform platform;
        AppSession session;
        LearningPathListViewModel list;
        {
            LearningStore store(&session);
            list.setStore(&store);
        }
        QVERIFY(!list.store());
        // A refresh after the store is gone must end without a request and without setting
        // refreshing.
        Await::result(list.runRefresh());
        QVERIFY(!list.refreshing());
    }
};

// No GUI application is needed. The moc include is required because the Q_OBJECT test class lives
// in this .cpp file.
QTEST_GUILESS_MAIN(TestLearningPathList)
#include "tst_learningpathlist.moc"
