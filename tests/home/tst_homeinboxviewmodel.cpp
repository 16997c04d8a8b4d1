// The inbox screen's state: counts and chips per category, the filtered rows, loads and their failures,
// opening a message, and "全部已读" marking exactly what the server confirmed, also when part of it failed,
// a reload came in meanwhile or the screen closed before the answers.
#include "Analytics.h"
#include "AppSession.h"
#include "Await.h"
#include "ErrorText.h"
#include "HomeInboxViewModel.h"
#include "InboxFixture.h"
#include "InboxKindNames.h"
#include "TestPlatform.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using Reply = FakeTransport::Reply;

// Messages from a compact spec: "<kind>" unread, "<kind>*" read; ids 1, 2, ... in order.
QList<QJsonObject> messagesOf(const QStringList &spec, qint64 firstId = 1) {
    // Ids rise by one from firstId, and a trailing "*" is cut off the kind before it is stored, so
    // {"companion", "activity*"} with firstId 7 gives id 7 as an unread "companion" and id 8 as a
    // read "activity".
    QList<QJsonObject> messages;
    for (const QString &entry : spec) {
        // Only a final "*" counts. An empty entry stays an unread message whose kind is the empty
        // string, which the "unknown kinds are system" row relies on.
        const bool read = entry.endsWith(u'*');
        messages << inboxMessage(firstId++, read ? entry.chopped(1) : entry, read);
    }
    return messages;
}

// These are count unread "weekly_report" messages with consecutive ids, so unreadReports(4) gives
// ids 1 to 4, which is the list one id larger than unreadReports(3).
QList<QJsonObject> unreadReports(int count, qint64 firstId = 1) {
    return messagesOf(QStringList(count, QStringLiteral("weekly_report")), firstId);
}

// One view-model on a scripted transport, with a session that has a token. The view-model is held
// in a unique_ptr so a test can destroy it while its requests are still out. Members are destroyed
// in reverse order of declaration, so vm also goes before the session and platform it uses.
struct Screen {
    TestPlatform platform;
    AppSession session;
    std::unique_ptr<HomeInboxViewModel> vm = std::make_unique<HomeInboxViewModel>();

    // What the list's GET answers from now on (until the next `answer`).
    Reply list = Reply::json(200, "[]");

    Screen() {
        session.setAccessToken(QStringLiteral("tok"));
        vm->setSession(&session);
        vm->setTimeZone(QTimeZone("Asia/Shanghai"));
        // The lambda reads `list` at each request, not when it is installed, so every later
        // `answer` changes what the next load gets. Any other path with no reply registered is
        // answered 404.
        platform.transport->fallback = [this](const HttpRequest &request) {
            return request.url.path() == InboxAPIClient::listPath ? list : Reply::json(404, "{}");
        };
    }
    void answer(const Reply &reply) { list = reply; }
    void answer(const QList<QJsonObject> &messages) { answer(Reply::json(200, inboxAnswer(messages))); }
    // This scripts the POST that "全部已读" and opening a message send. markAllRead registers each of
    // its answers through this.
    void mark(const Reply &reply) { platform.transport->on("POST", InboxAPIClient::readPath, reply); }
    // This blocks until the load's task has finished, so the state read afterwards is the state
    // after the answer.
    void load() { Await::result(vm->runLoad()); }
    // The counts come in chip order, as the chips column of countsAndFilters lists them: 全部, 学习,
    // 题库, 活动, 系统.
    QList<int> chipCounts() const {
        QList<int> counts;
        for (const InboxChip &chip : vm->chips().rows())
            counts << chip.count;
        return counts;
    }
    QStringList rowKeys() const {
        QStringList keys;
        for (const InboxListRow &row : vm->rows().rows())
            keys << row.key;
        return keys;
    }
    // These are the ids still unread, in the view-model's list order. markAllRead compares them
    // with ranges built by `range`.
    QList<qint64> unreadIds() const {
        QList<qint64> ids;
        for (const InboxMessage &message : vm->messages())
            if (!message.read)
                ids << message.id;
        return ids;
    }
    // Each read POST gives one list, in the order sent, parsed from the body's "ids" array.
    // toInteger reads each id as a 64-bit integer, so an id above 2^53 such as 9007199254740993
    // compares exactly.
    QList<QList<qint64>> postedIds() const {
        QList<QList<qint64>> posts;
        for (const HttpRequest &request : platform.transport->requestsTo(InboxAPIClient::readPath)) {
            QList<qint64> ids;
            for (const QJsonValue &id : QJsonDocument::fromJson(request.body).object().value("ids").toArray())
                ids << id.toInteger();
            posts << ids;
        }
        return posts;
    }
};

// Both ends are included, so range(1, 3) is {1, 2, 3}, and from greater than to gives an empty
// list.
QList<qint64> range(qint64 from, qint64 to) {
    QList<qint64> ids;
    for (qint64 id = from; id <= to; ++id)
        ids << id;
    return ids;
}

} // namespace

// This is needed so that Reply, and a QList of them, can be a QTest data column in open_data and
// markAllRead_data.
Q_DECLARE_METATYPE(FakeTransport::Reply)

class TestHomeInboxViewModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void countsAndFilters_data() {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("rows"); // ids listed
        QTest::addColumn<QList<int>>("chips"); // 全部 学习 题库 活动 系统
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("emptyTitle");

        using L = QList<int>;
        // These are ids 1 to 5. The three unread ones are 1, 2 and 3. Ids 1, 2 and 4 are in 学习, 5
        // is in 题库 and 3 is in 系统, which gives chip counts 3, 2, 0, 0, 1: only unread messages are
        // counted.
        const QStringList mixed{"weekly_report", "study_reminder", "companion", "learning_item_ready*",
                                "question_set_failed*"};
        QTest::newRow("nothing") << QStringList() << "全部" << QStringList() << L{0, 0, 0, 0, 0} << "全部已读"
                                 << "暂无通知";
        QTest::newRow("three unread, all")
            << mixed << "全部" << QStringList{"1", "2", "3", "4", "5"} << L{3, 2, 0, 0, 1} << "3 条未读"
            << "暂无通知";
        QTest::newRow("three unread, study")
            << mixed << "学习" << QStringList{"1", "2", "4"} << L{3, 2, 0, 0, 1} << "3 条未读"
            << "暂无「学习」类通知";
        QTest::newRow("read ones listed, no badge")
            << mixed << "题库" << QStringList{"5"} << L{3, 2, 0, 0, 1} << "3 条未读"
            << "暂无「题库」类通知";
        QTest::newRow("activity empty, header counts all")
            << mixed << "活动" << QStringList() << L{3, 2, 0, 0, 1} << "3 条未读"
            << "暂无「活动」类通知";
        // Kinds are matched as they are written, so "Weekly_report*" is not a report. All four
        // land in 系统, and three of them are unread.
        QTest::newRow("unknown kinds are system")
            << QStringList{"promo_2027", "", "Weekly_report*", "version_update"} << "系统"
            << QStringList{"1", "2", "3", "4"} << L{3, 0, 0, 0, 3} << "3 条未读"
            << "暂无「系统」类通知";
        // The unread plan update counts in 学习 and the unread achievement in 活动. The read
        // membership notice is listed under 活动 but not counted, so 活动 shows rows 2 and 3 with a
        // count of 1.
        QTest::newRow("named kinds") << QStringList{InboxKindNames::planUpdated, InboxKindNames::achievement,
                                                    "membership*"}
                                     << "活动" << QStringList{"2", "3"} << L{2, 1, 0, 1, 0} << "2 条未读"
                                     << "暂无「活动」类通知";
        QTest::newRow("all read") << QStringList{"activity*", "companion*"} << "全部" << QStringList{"1", "2"}
                                  << L{0, 0, 0, 0, 0} << "全部已读"
                                  << "暂无通知";
        // "study" names no chip, so choosing it leaves the category at 全部. All rows show, with the
        // general empty title.
        QTest::newRow("not a chip keeps the category")
            << mixed << "study" << QStringList{"1", "2", "3", "4", "5"} << L{3, 2, 0, 0, 1} << "3 条未读"
            << "暂无通知";
    }
    void countsAndFilters() {
        QFETCH(QStringList, messages);
        QFETCH(QString, category);
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, chips);
        QFETCH(QString, headline);
        QFETCH(QString, emptyTitle);

        Screen screen;
        screen.answer(messagesOf(messages));
        screen.load();
        screen.vm->chooseCategory(category);
        QCOMPARE(screen.rowKeys(), rows);
        QCOMPARE(screen.chipCounts(), chips);
        // The 全部 chip's count is the whole unread count. The total line, next, counts every
        // message whatever category is chosen.
        QCOMPARE(screen.vm->unreadCount(), chips.value(0));
        QCOMPARE(screen.vm->headline(), headline);
        QCOMPARE(screen.vm->totalLine(),
                 QStringLiteral("共 %1 条 · 课程、复习、活动一手掌握").arg(messages.size()));
        QCOMPARE(screen.vm->emptyTitle(), emptyTitle);
        QCOMPARE(screen.vm->showsEmpty(), rows.isEmpty());
        // Exactly one chip is selected, and it is the one whose category matches categoryText.
        QStringList selected;
        for (const InboxChip &chip : screen.vm->chips().rows())
            if (chip.selected)
                selected << chip.category;
        QCOMPARE(selected, QStringList{screen.vm->categoryText()});
    }

    // The loading line only while nothing is shown; a first failure stands in place of the list (never "暂无
    // 通知") until "重新加载" brings it; a later failure keeps the list and says why, "好" clears it, the
    // next success too.
    void loads() {
        Screen screen;
        // The 5 ms delay leaves the load running after runLoad returns, so the loading state can
        // be checked before it is awaited.
        screen.answer(Reply::json(500, {}).after(5));
        auto first = screen.vm->runLoad();
        QVERIFY(screen.vm->loading());
        QVERIFY(screen.vm->showsLoading());
        QVERIFY(!screen.vm->showsEmpty());
        Await::result(first);
        QVERIFY(!screen.vm->loading());
        // A first failure keeps its text as the error but raises no alert and no empty state; the
        // failure itself stands in for the list.
        QCOMPARE(screen.vm->error(), QStringLiteral("拉取站内信失败"));
        QVERIFY(!screen.vm->alertVisible());
        QVERIFY(!screen.vm->showsEmpty());

        screen.answer(unreadReports(2));
        // reload starts a load without awaiting it, which is why QTRY_COMPARE polls for the rows.
        screen.vm->reload();
        QVERIFY(!screen.vm->hasError()); // the retry shows the loading line, not the old failure
        QTRY_COMPARE(screen.rowKeys(), QStringList({"1", "2"}));
        QVERIFY(!screen.vm->hasError());

        // A failed refresh keeps the rows; the list stays up while it runs.
        screen.answer(Reply::json(503, R"({"message":"维护中"})").after(5));
        auto refresh = screen.vm->runLoad();
        // While a refresh runs over shown rows, loading is true but the loading line stays hidden.
        QVERIFY(screen.vm->loading() && !screen.vm->showsLoading());
        Await::result(refresh);
        // The server's "message" field becomes the text shown, and the old rows stay.
        QCOMPARE(screen.vm->message(), QStringLiteral("维护中"));
        QCOMPARE(screen.rowKeys(), QStringList({"1", "2"}));

        // A success replaces the list whole and clears the failure.
        screen.answer(messagesOf({"companion"}, 7));
        screen.load();
        QCOMPARE(screen.rowKeys(), QStringList({"7"}));
        QVERIFY(!screen.vm->alertVisible());
        // Lists are asked for 50 at a time. The markAllRead cases depend on this when 120 messages
        // are sent.
        QCOMPARE(screen.platform.transport->requests.last().url.query(), QStringLiteral("limit=50"));
    }

    // Opening an unread message marks it read at once (one row changes) and posts its id; a read one only
    // opens. A failed post shows nothing.
    void open_data() {
        QTest::addColumn<bool>("read");
        QTest::addColumn<Reply>("answer");
        QTest::addColumn<int>("posts");
        QTest::newRow("unread") << false << Reply::json(204, {}) << 1;
        QTest::newRow("unread, post fails silently")
            << false << Reply::json(500, R"({"message":"坏了"})") << 1;
        QTest::newRow("read") << true << Reply::json(204, {}) << 0;
    }
    void open() {
        QFETCH(bool, read);
        QFETCH(Reply, answer);
        QFETCH(int, posts);

        Screen screen;
        QList<QJsonObject> messages = messagesOf({"study_reminder", "companion"});
        // This id lies beyond 2^53 and would change if it passed through a double. Placed at index
        // 1, it makes row 1 the message that open(1) opens: open takes a row index, not an id.
        messages.insert(1, inboxMessage(9007199254740993, "question_set_ready", read));
        screen.answer(messages);
        screen.mark(answer);
        screen.load();
        // 2 or 3 here depends on whether the inserted message is read; the other two are always
        // unread.
        QCOMPARE(screen.vm->unreadCount(), read ? 2 : 3);

        QSignalSpy changed(screen.vm->rowModel(), &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(screen.vm->rowModel(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(screen.vm->rowModel(), &QAbstractItemModel::rowsRemoved);
        screen.vm->open(1);
        QVERIFY(screen.vm->hasSelection());
        QCOMPARE(screen.vm->selectedMessage()->id, 9007199254740993);
        QCOMPARE(screen.vm->selectedRow().value("key").toString(), QStringLiteral("9007199254740993"));
        QCOMPARE(screen.vm->selectedRow().value("actionTitle").toString(), QStringLiteral("去练习"));
        QVERIFY(screen.vm->rows().at(1).read);
        QCOMPARE(screen.vm->unreadCount(), 2);
        // After the open, study_reminder is left unread in 学习 and companion in 系统, so the counts
        // are 2, 1, 0, 0, 1.
        QCOMPARE(screen.chipCounts(), QList<int>({2, 1, 0, 0, 1}));
        // Marking read updates the row in place: one dataChanged at row 1 for an unread message,
        // none for a read one, and no rows inserted or removed.
        QCOMPARE(changed.size(), read ? 0 : 1);
        if (!read)
            QCOMPARE(changed.first().first().toModelIndex().row(), 1);
        QVERIFY(inserted.isEmpty() && removed.isEmpty());

        // This waits for the POST's answer, so the checks below also cover a failed post: the row
        // stays read and no alert shows.
        QTRY_COMPARE(screen.platform.transport->waiting(), 0);
        const QList<QList<qint64>> expected =
            posts ? QList<QList<qint64>>{{9007199254740993}} : QList<QList<qint64>>{};
        QCOMPARE(screen.postedIds(), expected);
        QVERIFY(screen.vm->rows().at(1).read);
        QVERIFY(!screen.vm->alertVisible());

        screen.vm->closeDetail();
        QVERIFY(!screen.vm->hasSelection());
        QVERIFY(screen.vm->selectedRow().isEmpty());
        // Row 7 is past the end of the three rows, so open leaves nothing selected.
        screen.vm->open(7); // no such row
        QVERIFY(!screen.vm->hasSelection());
    }

    // "全部已读": the unread ids in list order, in runs of 50; exactly the confirmed ones become read.
    void markAllRead_data() {
        QTest::addColumn<int>("unread");
        QTest::addColumn<QList<Reply>>("answers");
        QTest::addColumn<QList<int>>("posts"); // sizes
        QTest::addColumn<QList<qint64>>("stillUnread");
        QTest::addColumn<QString>("error");

        const Reply done = Reply::json(204, {});
        using R = QList<Reply>;
        using P = QList<int>;
        QTest::newRow("three") << 3 << R{done} << P{3} << QList<qint64>() << "";
        QTest::newRow("none: nothing sent") << 0 << R{done} << P{} << QList<qint64>() << "";
        // The page holds the 50 messages it asks for, however many come: they go in one run.
        QTest::newRow("120 sent, the page's 50 confirmed")
            << 120 << R{done} << P{50} << QList<qint64>() << "";
        // When the server refuses, all 50 stay unread and its message is what the screen shows.
        QTest::newRow("120 sent, the page's 50 refused")
            << 120 << R{Reply::json(400, R"({"code":"too_many_ids","message":"一次最多标记 50 条"})")}
            << P{50} << range(1, 50) << "一次最多标记 50 条";
        QTest::newRow("first run fails")
            << 3 << R{Reply::json(500, {})} << P{3} << range(1, 3) << "标记已读失败";
        // The expected text comes from errorText on the same transport error the fake raises, so
        // it follows the app's own mapping for being offline.
        QTest::newRow("offline") << 3 << R{Reply::error(TransportError::Kind::NoConnection)} << P{3}
                                 << range(1, 3)
                                 << *errorText(std::make_exception_ptr(ApiError::transport(
                                        TransportError::fromKind(TransportError::Kind::NoConnection))));
    }
    void markAllRead() {
        QFETCH(int, unread);
        QFETCH(QList<Reply>, answers);
        QFETCH(QList<int>, posts);
        QFETCH(QList<qint64>, stillUnread);
        QFETCH(QString, error);

        Screen screen;
        QList<QJsonObject> messages = unreadReports(unread);
        // A read message with id 500 follows the unread ones. It must never be posted, so what is
        // sent stays 1 to n.
        messages << inboxMessage(500, "companion", true);
        screen.answer(messages);
        for (const Reply &answer : answers)
            screen.mark(answer);
        screen.load();
        Await::result(screen.vm->runMarkAllRead());

        QList<int> sizes;
        QList<qint64> sent;
        for (const QList<qint64> &ids : screen.postedIds()) {
            sizes << int(ids.size());
            sent << ids;
        }
        QCOMPARE(sizes, posts);
        // The posted ids, joined, must be 1, 2, ... with no gaps, which means in list order and
        // only unread ones.
        QCOMPARE(sent, range(1, sent.size()));
        QCOMPARE(screen.unreadIds(), stillUnread);
        QCOMPARE(screen.vm->unreadCount(), int(stillUnread.size()));
        QCOMPARE(screen.vm->message(), error);
    }

    // A reload that lands while "全部已读" waits brings a new unread message: it stays unread.
    void markAllReadKeepsWhatAReloadBrought() {
        Screen screen;
        screen.answer(unreadReports(3));
        // The 30 ms delay keeps the marking open while the second load, with ids 1 to 4, replaces
        // the list.
        screen.mark(Reply::json(204, {}).after(30));
        screen.load();
        auto marking = screen.vm->runMarkAllRead();
        screen.answer(unreadReports(4)); // ids 1..4, 4 new
        screen.load();
        QCOMPARE(screen.vm->unreadCount(), 4);
        Await::result(marking);
        // Only ids 1 to 3 were sent and confirmed, so id 4, which the reload brought, stays
        // unread.
        QCOMPARE(screen.unreadIds(), QList<qint64>{4});
        QCOMPARE(screen.vm->headline(), QStringLiteral("1 条未读"));
    }

    // Closed before the answers: they change nothing (the view-model is gone), yet every run still goes out.
    void closedBeforeTheAnswers_data() {
        QTest::addColumn<bool>("marking");
        QTest::newRow("mark all") << true;
        QTest::newRow("load") << false;
    }
    void closedBeforeTheAnswers() {
        QFETCH(bool, marking);
        Screen screen;
        // The view-model holds 50 of these. The replies below are delayed, so they arrive after
        // vm.reset().
        screen.answer(unreadReports(120));
        screen.load();
        screen.answer(Reply::json(200, inboxAnswer(unreadReports(1))).after(10));
        screen.mark(Reply::json(204, {}).after(10));
        QCoro::Task<> running = marking ? screen.vm->runMarkAllRead() : screen.vm->runLoad();
        screen.vm.reset();
        Await::result(running);
        // Marking still sends its one POST of 50 ids after the view-model is gone. A load sends
        // none.
        QTRY_COMPARE(screen.postedIds().size(), marking ? 1 : 0); // the page's 50 in one run
    }

    // The action of a generated question set records which request made it; other kinds record nothing.
    void actionAnalytics_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonValue>("refId");
        QTest::addColumn<QString>("requestId"); // "-" for no event
        QTest::newRow("ready with ref") << "question_set_ready" << QJsonValue(42) << "42";
        // The id beyond 2^53 must reach the event as exactly the same digits.
        QTest::newRow("ready beyond 2^53")
            << "question_set_ready" << QJsonValue(qint64(9007199254740993)) << "9007199254740993";
        // A missing or null ref_id still records the event, with an empty request_id.
        QTest::newRow("ready without ref") << "question_set_ready" << QJsonValue() << "";
        QTest::newRow("ready with null ref") << "question_set_ready" << QJsonValue(QJsonValue::Null) << "";
        QTest::newRow("failed set") << "question_set_failed" << QJsonValue(42) << "-";
        QTest::newRow("report") << "weekly_report" << QJsonValue(42) << "-";
    }
    void actionAnalytics() {
        QFETCH(QString, kind);
        QFETCH(QJsonValue, refId);
        QFETCH(QString, requestId);
        Screen screen;
        screen.answer({Fixtures::with(inboxMessage(1, kind, true), "ref_id", refId)});
        screen.load();
        // The analytics queue is shared across the process, so only events added after this count
        // are checked.
        const qsizetype before = Analytics::shared().queuedCount();
        // Nothing is open, so this tap records nothing, and the single event checked below comes
        // from the tap after open(0).
        screen.vm->actionTapped(); // nothing open: nothing recorded
        screen.vm->open(0);
        screen.vm->actionTapped();
        const QList<Analytics::Event> events = Analytics::shared().queuedEvents().mid(before);
        if (requestId == QLatin1String("-")) {
            QVERIFY(events.isEmpty());
            return;
        }
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].name, QStringLiteral("gen_ready_open"));
        QCOMPARE(events[0].props, (QHash<QString, QString>{{"request_id", requestId}}));
    }
};

// This runs the tests under a QCoreApplication, with no GUI application, since nothing here is
// drawn.
QTEST_GUILESS_MAIN(TestHomeInboxViewModel)
#include "tst_homeinboxviewmodel.moc"
