// The question bank: its view-model against scripted calls (pickers, batches, the request, analytics, late
// answers for filters the learner has left), and the screen offscreen with a batch.

#include "Analytics.h"
#include "ApiError.h"
#include "AppFonts.h"
#include "AppSession.h"
#include "QmlHarness.h"
#include "QuestionBankViewModel.h"
#include "TestPlatform.h"

#include <QCoro/QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTest>

#include <memory>

namespace {

// Opens once; a call waits for it.
class Gate : public QObject {
    Q_OBJECT
public:
    // Read by answerOf before awaiting: a gate opened before the call is awaited would never emit
    // opened again.
    bool isOpen = false;
    // The waiting call resumes through the event loop: spin it until the answer has landed.
    void open() {
        isOpen = true;
        Q_EMIT opened();
        // The count is fixed at five; checks made right after reply() or fail() depend on the
        // answer having reached the view-model within these passes.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
Q_SIGNALS:
    void opened();
};

// One call to the server as the view-model made it, answered when the test opens its gate.
template <typename T>
struct Call {
    QString key; // the chapter code, the kp, or the request body
    // Exclude, qtype, difficulty and count are recorded only for question calls; the other calls
    // leave them at their defaults.
    QList<qint64> exclude;
    std::optional<QString> qtype;
    int difficulty = 0;
    int count = 0;
    Gate gate;
    // An empty answer after the gate opens means failure: answerOf then throws with failStatus.
    std::optional<T> answer;
    int failStatus = 0;

    void reply(T value) {
        answer = std::move(value);
        gate.open();
    }
    // fail() leaves answer empty, so the awaiting coroutine throws ApiError::http with this
    // status.
    void fail(int status) {
        failStatus = status;
        gate.open();
    }
};

// Each faked server call returns this coroutine; it holds its own share of the Call, so the Call
// lives until the coroutine ends. On failure the message embeds the status, e.g. fail(503) gives
// 取题失败（503）, which the view-model tests compare against error().
template <typename T>
QCoro::Task<T> answerOf(std::shared_ptr<Call<T>> call) {
    if (!call->gate.isOpen)
        co_await qCoro(&call->gate, &Gate::opened);
    if (!call->answer)
        throw ApiError::http(call->failStatus, QStringLiteral("取题失败（%1）").arg(call->failStatus));
    co_return *call->answer;
}

// Records every call the view-model makes, one list per endpoint, in order; tests reach the newest
// with last() and answer it by hand.
struct Server {
    QList<std::shared_ptr<Call<ChapterList>>> chapters;
    QList<std::shared_ptr<Call<KnowledgePointList>>> points;
    QList<std::shared_ptr<Call<QList<VariantQuestion>>>> questions;
    QList<std::shared_ptr<Call<QuestionRequestResult>>> requests;

    // Calls the test left unanswered fail, so that no coroutine outlives the test waiting on its gate.
    ~Server() {
        failOpen(chapters);
        failOpen(points);
        failOpen(questions);
        failOpen(requests);
    }
    template <typename T>
    static void failOpen(const QList<std::shared_ptr<Call<T>>> &calls) {
        for (const std::shared_ptr<Call<T>> &call : calls) {
            // Only calls still waiting are failed; calls already answered or failed are left
            // alone, so no gate opens twice.
            if (!call->gate.isOpen)
                call->fail(503);
        }
    }

    // The lambdas capture this, so the Server must outlive every view-model built from these
    // calls.
    QuestionBankViewModel::Calls calls() {
        QuestionBankViewModel::Calls c;
        c.chapters = [this](AppSession &) {
            chapters.append(std::make_shared<Call<ChapterList>>());
            return answerOf(chapters.last());
        };
        // Points calls record the chapter code, e.g. c1 when the first chapter is chosen.
        c.points = [this](QString code, AppSession &) {
            points.append(std::make_shared<Call<KnowledgePointList>>());
            points.last()->key = code;
            return answerOf(points.last());
        };
        // Question calls record every filter the view-model sent, so tests can check type,
        // difficulty, count and the excluded ids.
        c.questions = [this](QString kp, std::optional<QString> qtype, int difficulty, int count,
                             QList<qint64> exclude, AppSession &) {
            auto call = std::make_shared<Call<QList<VariantQuestion>>>();
            call->key = kp;
            call->qtype = qtype;
            call->difficulty = difficulty;
            call->count = count;
            call->exclude = exclude;
            questions.append(call);
            return answerOf(call);
        };
        c.request = [this](QJsonObject body, AppSession &) {
            requests.append(std::make_shared<Call<QuestionRequestResult>>());
            // The body is stored as compact JSON; QJsonObject keeps its keys sorted, so tests
            // compare against a fixed string such as
            // {"difficulty":3,"kp":"k2","qtype":"fill_blank"}.
            requests.last()->key = QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
            return answerOf(requests.last());
        };
        return c;
    }
};

// Two chapters and two points for the scripted tests; the pickers put 请选择 in front, so index 1
// selects the first of each.
const ChapterItem chapterA{"c1", "math", "junior", 7, "有理数"};
const ChapterItem chapterB{"c2", "math", "junior", 7, "整式的加减"};
const KnowledgePointItem pointA{"k1", "正数和负数"};
const KnowledgePointItem pointB{"k2", "数轴"};

// Builds n single-choice questions with consecutive ids and no options, e.g. batch(100, 3) gives
// ids 100, 101 and 102.
QList<VariantQuestion> batch(qint64 first, int n) {
    QList<VariantQuestion> list;
    for (int i = 0; i < n; ++i)
        list.append({first + i, QStringLiteral("single_choice"),
                     QuestionSnapshot::Stem{QStringLiteral("题%1").arg(first + i)}, std::nullopt});
    return list;
}

// Renders each event queued from index before onward as name(key=value,…) with its props sorted,
// e.g. gen_request(kp_code=k2,merged=1,source=bank), so comparisons do not depend on map order.
QStringList eventsSince(qsizetype before) {
    QStringList out;
    const QList<Analytics::Event> events = Analytics::shared().queuedEvents();
    for (qsizetype i = before; i < events.size(); ++i) {
        QStringList props;
        for (auto it = events[i].props.begin(); it != events[i].props.end(); ++it)
            props << it.key() + "=" + it.value();
        props.sort();
        out << events[i].name + "(" + props.join(",") + ")";
    }
    return out;
}

// The chapter list of the window tests: one chapter, "c1".
void serveOneChapter(FakeTransport &transport) {
    // Only the chapter list is registered here; each window test adds the points and question
    // replies it needs.
    transport.on(
        "GET", "/api/v1/knowledge/chapters",
        FakeTransport::Reply::json(
            200, R"({"items":[{"code":"c1","subject":"math","stage":"junior","grade":7,"name":"有理数"}]})"));
}

// A view-model with chapter A chosen and its points (A, B) loaded.
struct Rig {
    // Members are built in the order server, session, vm, since the view-model takes the server's
    // calls; destruction runs the other way, so the server fails leftover calls only after the
    // view-model is gone.
    Server server;
    AppSession session;
    QuestionBankViewModel vm{server.calls()};

    // After construction exactly one chapters call and one points call (for c1) have been made and
    // answered, so tests start from server.points.size() == 1.
    Rig() {
        vm.setSession(&session);
        vm.appear();
        server.chapters.last()->reply({{chapterA, chapterB}});
        vm.setChapterIndex(1);
        server.points.last()->reply({{pointA, pointB}});
    }
};

} // namespace

class TestQuestionBank : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppFonts::install(*qGuiApp); }

    // The defaults before any load: only the placeholder chapter, difficulty index 2 of five,
    // nothing pickable, and no empty state until a point exists.
    void freshScreen() {
        Server server;
        AppSession session;
        QuestionBankViewModel vm(server.calls());
        vm.setSession(&session);
        QCOMPARE(vm.chapterOptions(), QStringList{"请选择"});
        QCOMPARE(vm.qtypeLabels(), (QStringList{"全部", "选择题", "填空题", "解答题"}));
        QCOMPARE(vm.difficultyLabels(), (QStringList{"基础", "简单", "中等", "提高", "挑战"}));
        QCOMPARE(vm.qtypeIndex(), 0);
        QCOMPARE(vm.difficultyIndex(), 2);
        QCOMPARE(vm.pickLabel(), QStringLiteral("开始挑题"));
        QVERIFY(!vm.canPick() && !vm.showsPoints() && !vm.hasError() && !vm.showsQuestions());
        QVERIFY(!vm.showsEmptyState());

        // Each appear() records a question_bank_open event, but chapters are fetched only on the
        // first.
        const qsizetype before = Analytics::shared().queuedCount();
        vm.appear();
        server.chapters.last()->reply({{chapterA, chapterB}});
        QCOMPARE(vm.chapterOptions(), (QStringList{"请选择", "有理数", "整式的加减"}));
        vm.appear(); // coming back: recorded again, no second chapter request
        QCOMPARE(server.chapters.size(), 1);
        QCOMPARE(eventsSince(before),
                 (QStringList{"question_bank_open(source=home)", "question_bank_open(source=home)"}));
    }

    // Without chapters nothing can be picked: the failure stands in their place (not a bare "请选择"), and
    // "重新加载" (or the next visit) asks again.
    void chapterListFailureShownAndRetried() {
        Server server;
        AppSession session;
        QuestionBankViewModel vm(server.calls());
        vm.setSession(&session);
        vm.appear();
        server.chapters.last()->fail(500);
        QCOMPARE(vm.chapterOptions(), QStringList{"请选择"});
        QVERIFY(vm.chaptersFailed());
        QVERIFY(!vm.pointsFailed());
        QVERIFY(!vm.error().isEmpty());
        QVERIFY(!vm.alertVisible());
        const qsizetype visits = Analytics::shared().queuedCount();
        // reload() sends a second chapters request and clears the failed flag at once, before its
        // answer, without recording a visit.
        vm.reload();
        QCOMPARE(Analytics::shared().queuedCount(), visits); // a retry is no visit
        QCOMPARE(server.chapters.size(), 2);
        QVERIFY(!vm.chaptersFailed());
        server.chapters.last()->reply({{chapterA, chapterB}});
        QCOMPARE(vm.chapterOptions(), (QStringList{"请选择", "有理数", "整式的加减"}));
        QVERIFY(!vm.hasError());
        vm.appear(); // loaded once per screen
        QCOMPARE(server.chapters.size(), 2);
    }

    // Without points nothing can be picked either: their failure stands in the picker's place, not an empty
    // picker; "重新加载" asks for the chosen chapter's points again, and another chapter (or none) sets the
    // failure aside. Their load shows no spinner on the pick button, which is a batch's.
    void pointListFailureShownAndRetried() {
        Rig rig;
        // Index 2 is chapter B, so this is the second points call, with key c2.
        rig.vm.setChapterIndex(2);
        QVERIFY(rig.vm.loading() && !rig.vm.picking());
        rig.server.points.last()->fail(500);
        QVERIFY(rig.vm.pointsFailed() && !rig.vm.chaptersFailed() && !rig.vm.showsPoints());
        QCOMPARE(rig.vm.error(), QStringLiteral("取题失败（500）"));
        QVERIFY(!rig.vm.showsEmptyState());

        // The retry is the third points call and asks for c2 again, the chapter still chosen.
        rig.vm.reload();
        QCOMPARE(rig.server.points.size(), 3);
        QCOMPARE(rig.server.points.last()->key, QStringLiteral("c2"));
        QVERIFY(!rig.vm.pointsFailed());
        rig.server.points.last()->reply({{KnowledgePointItem{"b1", "同类项"}}});
        QCOMPARE(rig.vm.pointOptions(), (QStringList{"请选择", "同类项"}));
        QVERIFY(!rig.vm.hasError());

        // Chapter 1 makes the fourth points call; failing it and then choosing the placeholder
        // clears the error without a request, and reload() with no chapter sends nothing, leaving
        // four points calls and one chapters call.
        rig.vm.setChapterIndex(1);
        rig.server.points.last()->fail(503);
        QVERIFY(rig.vm.pointsFailed());
        rig.vm.setChapterIndex(0);
        QVERIFY(!rig.vm.hasError());
        rig.vm.reload(); // nothing failed: nothing to ask again
        QCOMPARE(rig.server.points.size(), 4);
        QCOMPARE(rig.server.chapters.size(), 1);
    }

    void pickersNarrow() {
        Rig rig;
        QCOMPARE(rig.server.points.last()->key, QStringLiteral("c1"));
        QVERIFY(rig.vm.showsPoints());
        QCOMPARE(rig.vm.pointOptions(), (QStringList{"请选择", "正数和负数", "数轴"}));
        QVERIFY(!rig.vm.canPick());
        QVERIFY(!rig.vm.showsEmptyState());
        QCOMPARE(rig.vm.chatMessage(), QString());

        // Choosing a point is enough to pick; the chat message quotes that point's name for the
        // practice scene.
        rig.vm.setPointIndex(1);
        QVERIFY(rig.vm.canPick());
        QVERIFY(rig.vm.showsEmptyState()); // before any fetch
        QCOMPARE(rig.vm.chatMessage(), QStringLiteral("给我出几道「正数和负数」的练习题"));
        QCOMPARE(rig.vm.chatScene(), QStringLiteral("practice"));

        // Back to "请选择": point, points and batch go, no request is sent.
        rig.vm.setChapterIndex(0);
        QVERIFY(!rig.vm.point() && !rig.vm.showsPoints() && !rig.vm.canPick());
        QCOMPARE(rig.server.points.size(), 1);
    }

    // An empty points answer is not a failure, yet it leaves no picker, and pick stays disabled.
    void emptyPointListKeepsPickDisabled() {
        Rig rig;
        rig.vm.setChapterIndex(2);
        rig.server.points.last()->reply({});
        QVERIFY(!rig.vm.showsPoints() && !rig.vm.canPick());
    }

    // Each row fixes how many questions the server returns and what the page then shows; eight
    // returned still shows five, and none keeps the first pick's label together with the empty
    // state.
    void batches_data() {
        QTest::addColumn<int>("returned");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("empty");
        QTest::newRow("five") << 5 << "题目（5）"
                              << "换一批" << false;
        QTest::newRow("two") << 2 << "题目（2）"
                             << "换一批" << false;
        QTest::newRow("none") << 0 << "题目（0）"
                              << "开始挑题" << true;
        // A batch is what the page asked for, however many come.
        QTest::newRow("eight") << 8 << "题目（5）"
                               << "换一批" << false;
    }
    void batches() {
        QFETCH(int, returned);
        Rig rig;
        // Qtype index 1 is sent as single_choice and difficulty index 4 as difficulty 5 (index
        // plus one), with a count of 5 and no ids excluded on the first pick.
        rig.vm.setPointIndex(1);
        rig.vm.setQtypeIndex(1);
        rig.vm.setDifficultyIndex(4);
        rig.vm.pick();
        QVERIFY(rig.vm.picking() && !rig.vm.canPick() && !rig.vm.showsEmptyState());
        auto first = rig.server.questions.last();
        QCOMPARE(first->key, QStringLiteral("k1"));
        QCOMPARE(first->qtype, std::optional<QString>(QStringLiteral("single_choice")));
        QCOMPARE(first->difficulty, 5);
        QCOMPARE(first->count, 5);
        QCOMPARE(first->exclude, QList<qint64>{});
        first->reply(batch(100, returned));
        QVERIFY(!rig.vm.picking());
        QTEST(rig.vm.questionsHeader(), "header");
        QTEST(rig.vm.pickLabel(), "label");
        QTEST(rig.vm.showsEmptyState(), "empty");
        // The model holds at most five rows: 8 returned gives 5, and 2 gives 2.
        const int shown = std::min(returned, 5);
        QCOMPARE(rig.vm.questionModel()->rowCount(), shown);

        // "换一批" under a new type: the batch stays until the answer, the ids on screen are left out.
        rig.vm.setQtypeIndex(0);
        QCOMPARE(rig.vm.questions().size(), shown);
        // The second pick excludes the ids now on screen, e.g. 100 and 101 when two came back, and
        // sends no qtype for index 0 (all types).
        rig.vm.pick();
        QList<qint64> onScreen;
        for (int i = 0; i < shown; ++i)
            onScreen << 100 + i;
        QCOMPARE(rig.server.questions.last()->exclude, onScreen);
        QCOMPARE(rig.server.questions.last()->qtype, std::optional<QString>());
    }

    // A failed second pick keeps the earlier three questions and shows the error; loading ends
    // either way, and the next successful fetch, even an empty one, clears the error.
    void fetchFailureKeepsBatch() {
        Rig rig;
        rig.vm.setPointIndex(1);
        rig.vm.pick();
        rig.server.questions.last()->reply(batch(1, 3));
        rig.vm.pick();
        rig.server.questions.last()->fail(503);
        QCOMPARE(rig.vm.error(), QStringLiteral("取题失败（503）"));
        QCOMPARE(rig.vm.questions().size(), 3);
        QVERIFY(!rig.vm.loading());
        rig.vm.pick();
        rig.server.questions.last()->reply({});
        QVERIFY(!rig.vm.hasError()); // a good fetch clears it
        QVERIFY(rig.vm.showsEmptyState());
    }

    void rowsAndPracticeProperties() {
        Rig rig;
        rig.vm.setPointIndex(1);
        rig.vm.pick();
        // The id is one above 2^53, which a double cannot hold exactly, so the string comparisons
        // below show the id never passes through a double. With no type, stem or options, the row
        // falls back to a numbered stem and the all-types label.
        VariantQuestion bare{9007199254740993, std::nullopt, std::nullopt, std::nullopt};
        VariantQuestion odd{7, QStringLiteral("matching"), QuestionSnapshot::Stem{QStringLiteral("连线")},
                            QList<QuestionSnapshot::Option>{{QStringLiteral("A"), QStringLiteral("1")}}};
        rig.server.questions.last()->reply({bare, odd});
        const QVariantMap row0 = rig.vm.questionModel()->get(0);
        QCOMPARE(row0.value("stem").toString(), QStringLiteral("题目 #9007199254740993"));
        QCOMPARE(row0.value("typeLabel").toString(), QStringLiteral("全部"));
        // An unknown qtype such as matching gets the generic label, while known ones map through
        // typeLabelOf.
        QCOMPARE(rig.vm.questionModel()->get(1).value("typeLabel").toString(), QStringLiteral("题目"));
        QCOMPARE(QuestionBankViewModel::typeLabelOf(QStringLiteral("fill_blank")), QStringLiteral("填空题"));

        const QVariantMap props = rig.vm.practiceProperties(0);
        QCOMPARE(props.value("questionId").toString(), QStringLiteral("9007199254740993"));
        QCOMPARE(props.value("stemText").toString(), QStringLiteral("题目 #9007199254740993"));
        QCOMPARE(props.value("source").toString(), QStringLiteral("practice"));
        QCOMPARE(props.value("options").toList(), QVariantList{});
        const QVariantList options = rig.vm.practiceProperties(1).value("options").toList();
        QCOMPARE(options.size(), 1);
        QCOMPARE(options[0].toMap().value("label").toString(), QStringLiteral("A"));
        // An index past the batch gives an empty map.
        QVERIFY(rig.vm.practiceProperties(2).isEmpty());
    }

    // Rows differ only in the request's merged flag, which the analytics event records as 0 or 1.
    void requestNote_data() {
        QTest::addColumn<bool>("merged");
        QTest::addColumn<QString>("mergedText");
        QTest::newRow("new") << false << "0";
        QTest::newRow("merged") << true << "1";
    }
    void requestNote() {
        QFETCH(bool, merged);
        Rig rig;
        // Point 2 is k2 and qtype index 2 is fill_blank; the default difficulty index 2 is sent as
        // 3, as the recorded body shows.
        rig.vm.setPointIndex(2);
        rig.vm.setQtypeIndex(2);
        QVERIFY(rig.vm.canRequest());
        const qsizetype before = Analytics::shared().queuedCount();
        rig.vm.requestSet();
        // While the request runs, the view-model is busy and a second request is refused.
        QVERIFY(rig.vm.busy() && !rig.vm.canRequest());
        QCOMPARE(rig.server.requests.last()->key,
                 QStringLiteral(R"({"difficulty":3,"kp":"k2","qtype":"fill_blank"})"));
        rig.server.requests.last()->reply({11, "queued", merged, QStringLiteral("已收到，出好后通知你")});
        QCOMPARE(rig.vm.requestNoteText(), QStringLiteral("已收到，出好后通知你"));
        // After the answer the note shows, and the same filters cannot be requested again.
        QVERIFY(!rig.vm.busy() && !rig.vm.canRequest());
        QFETCH(QString, mergedText);
        QCOMPARE(eventsSince(before),
                 QStringList{"gen_request(kp_code=k2,merged=" + mergedText + ",source=bank)"});

        rig.vm.setDifficultyIndex(0); // a new filter clears the note and frees the button
        QVERIFY(!rig.vm.hasRequestNote() && rig.vm.canRequest());
        // With qtype index 0 the body leaves qtype out; difficulty index 0 is sent as 1.
        rig.vm.setQtypeIndex(0);
        rig.vm.requestSet();
        QCOMPARE(rig.server.requests.last()->key, QStringLiteral(R"({"difficulty":1,"kp":"k2"})"));
        rig.server.requests.last()->fail(500);
        // A failed request shows its error instead of a note, and the empty state is hidden while
        // the error stands.
        QVERIFY(rig.vm.hasError() && !rig.vm.hasRequestNote() && !rig.vm.showsEmptyState());
        rig.vm.setPointIndex(1);
        QVERIFY(!rig.vm.hasError() && rig.vm.showsEmptyState()); // a new point clears the error
    }

    // Leaving the screen while "让伙伴出题" runs cancels nothing: the answer is still recorded, and shown if
    // the screen is only covered.
    void requestOutlivesScreen_data() {
        QTest::addColumn<bool>("closed");
        QTest::newRow("covered by another screen") << false;
        QTest::newRow("closed") << true;
    }
    // The view-model is held in a unique_ptr so the closed row can destroy it while its request is
    // still waiting.
    void requestOutlivesScreen() {
        QFETCH(bool, closed);
        Server server;
        AppSession session;
        auto vm = std::make_unique<QuestionBankViewModel>(server.calls());
        vm->setSession(&session);
        vm->appear();
        server.chapters.last()->reply({{chapterA}});
        vm->setChapterIndex(1);
        server.points.last()->reply({{pointA}});
        vm->setPointIndex(1);
        vm->requestSet();
        if (closed)
            vm.reset();
        // Events are counted from after the request was sent, so the one compared is the event
        // recorded on the answer, even with the view-model gone.
        const qsizetype before = Analytics::shared().queuedCount();
        server.requests.last()->reply({5, "queued", true, QStringLiteral("已合并")});
        QCOMPARE(eventsSince(before), QStringList{"gen_request(kp_code=k1,merged=1,source=bank)"});
        if (!closed)
            QVERIFY(vm->hasRequestNote() && !vm->busy());
    }

    // Answers that arrive after their filter changed.
    void lateAnswers() {
        Rig rig;
        // Points for a chapter the learner has left are dropped.
        rig.vm.setChapterIndex(2);
        // The pending c2 call is kept while chapter 1 is chosen again, making a new c1 call; the
        // late c2 answer leaves the picker empty because c1 has not answered yet.
        auto pointsForB = rig.server.points.last();
        rig.vm.setChapterIndex(1);
        pointsForB->reply({{KnowledgePointItem{"b1", "同类项"}}});
        QVERIFY(!rig.vm.showsPoints());
        rig.server.points.last()->reply({{pointA, pointB}});
        QCOMPARE(rig.vm.pointOptions(), (QStringList{"请选择", "正数和负数", "数轴"}));

        // A batch (or its failure) for a point no longer chosen is dropped; the fetch still ends.
        rig.vm.setPointIndex(1);
        // A pick for k1 answered after switching to k2 is dropped and loading still ends; the next
        // pick, for k2, fails after switching back to k1 and leaves no error.
        rig.vm.pick();
        rig.vm.setPointIndex(2);
        rig.server.questions.last()->reply(batch(1, 5));
        QVERIFY(!rig.vm.showsQuestions() && !rig.vm.loading() && rig.vm.showsEmptyState());
        rig.vm.pick();
        rig.vm.setPointIndex(1);
        rig.server.questions.last()->fail(500);
        QVERIFY(!rig.vm.hasError() && !rig.vm.loading());

        // A request's note only under the filters it was asked with; the event names the point it was for.
        const struct {
            const char *name;
            std::function<void(QuestionBankViewModel &)> change;
        } changes[] = {
            {"point", [](QuestionBankViewModel &vm) { vm.setPointIndex(2); }},
            {"type", [](QuestionBankViewModel &vm) { vm.setQtypeIndex(3); }},
            {"difficulty", [](QuestionBankViewModel &vm) { vm.setDifficultyIndex(1); }},
        };
        // Each pass resets the filters to point 1, type 0 and difficulty index 2, requests,
        // changes one filter, then answers; the note is dropped and the button freed, but the
        // event still names k1.
        for (const auto &change : changes) {
            rig.vm.setPointIndex(1);
            rig.vm.setQtypeIndex(0);
            rig.vm.setDifficultyIndex(2);
            const qsizetype before = Analytics::shared().queuedCount();
            rig.vm.requestSet();
            change.change(rig.vm);
            rig.server.requests.last()->reply({1, "queued", false, QStringLiteral("note")});
            QVERIFY2(!rig.vm.hasRequestNote() && rig.vm.canRequest(), change.name);
            QCOMPARE(eventsSince(before), QStringList{"gen_request(kp_code=k1,merged=0,source=bank)"});
        }
    }

    // The points' failure in the window: in the picker's place with "重新加载", which brings the picker.
    void pointsFailureInTheWindow() {
        // The guard collects QML warnings, which must be none at the end.
        QmlHarness::WarningGuard guard;
        TestPlatform platform;
        serveOneChapter(*platform.transport);
        // Two replies are registered for the same points path; the test relies on the 500
        // answering the first request and the 200 answering the retry.
        platform.transport->on("GET", "/api/v1/knowledge/chapters/c1/points",
                               FakeTransport::Reply::json(500, R"({"message":"服务器内部错误"})"));
        platform.transport->on(
            "GET", "/api/v1/knowledge/chapters/c1/points",
            FakeTransport::Reply::json(200, R"({"items":[{"code":"k1","name":"正数和负数"}]})"));
        AppSession session;
        QmlHarness::View view(QSize(430, 932));
        QVERIFY2(view.loadData(R"(
            import QtQuick
            import Quorvel.Core
            import Quorvel.Learning
            QuestionBankView { }
            )",
                               {{"session", QVariant::fromValue(&session)}}),
                 qPrintable(view.error()));
        auto *vm = view.root()->property("viewModel").value<QuestionBankViewModel *>();
        // Two options means the placeholder plus c1, so the chapters answer has arrived.
        QTRY_COMPARE(vm->chapterOptions().size(), 2);
        vm->setChapterIndex(1);
        QTRY_VERIFY(view.find("pointsFailure", true));
        QVERIFY(!view.find("pointSection", true));
        QVERIFY(!view.find("bankError", true)); // said once, in its place
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        QVERIFY(QmlHarness::saveScreenshot(view.window(), "question-bank-points-failed"));
        // The failure block shows the server's message from the 500 body and the retry action.
        QCOMPARE(QmlHarness::textsBelow(view.find("pointsFailure", true)),
                 (QStringList{"加载失败", "服务器内部错误", "重新加载"}));
        QVERIFY(view.click(QmlHarness::findItem(view.find("pointsFailure", true), "emptyStateAction", true)));
        QTRY_VERIFY(view.find("pointSection", true));
        QVERIFY(!view.find("pointsFailure", true));
        QCOMPARE(vm->pointOptions(), (QStringList{"请选择", "正数和负数"}));
        QCOMPARE(guard.warnings(), QStringList());
    }

    // Walks the screen from chapter to point to a batch and into practice, saving pictures of the
    // empty and filled states along the way.
    void screenWithBatch() {
        QmlHarness::WarningGuard guard;
        TestPlatform platform;
        serveOneChapter(*platform.transport);
        platform.transport->on(
            "GET", "/api/v1/knowledge/chapters/c1/points",
            FakeTransport::Reply::json(
                200, R"({"items":[{"code":"k1","name":"正数和负数"},{"code":"k2","name":"数轴"}]})"));
        platform.transport->on("GET", "/api/v1/practice/questions",
                               FakeTransport::Reply::json(200, R"({"items":[
            {"question_id":900111,"qtype":"single_choice","stem":{"text":"下列各数中，是负数的是（  ）"},
             "options":[{"label":"A","text":"0"},{"label":"B","text":"-2"}]},
            {"question_id":900112,"qtype":"fill_blank","stem":{"text":"如果收入 50 元记作 +50 元，那么支出 30 元记作____元。"}},
            {"question_id":900113,"qtype":"solution"},
            {"question_id":900114,"qtype":"single_choice","stem":{"text":"在数轴上，表示 -3 的点在原点的哪一侧？这道题的题干写得很长，用来看三行以内的截断是否得体，以及类型标签是否仍然紧贴在题干下面。再多写一些字，让它一定超过三行。"}},
            {"question_id":900115,"qtype":"matching","stem":{"text":"把下列各数填入相应的集合里"}}]})"));
        // Any request without a registered reply gets a 404.
        platform.transport->fallback = [](const HttpRequest &) {
            return FakeTransport::Reply::json(404, "{}");
        };
        AppSession session;
        QmlHarness::View view(QSize(430, 932));
        QVERIFY2(view.loadData(R"(
            import QtQuick
            import QtQuick.Controls.Basic
            import Quorvel.Core
            import Quorvel.Learning
            import Quorvel.Practice
            StackView {
                id: stack
                property AppSession session
                property string chatScene
                property string chatMessage
                initialItem: QuestionBankView {
                    session: stack.session
                    onChatRequested: (scene, message) => { stack.chatScene = scene; stack.chatMessage = message }
                    // What the app's router does with the practice screen a row asks for.
                    onOpenRequested: (destination, properties) => {
                        if (destination === Destination.Practice)
                            stack.push("qrc:/qt/qml/Quorvel/Practice/PracticeView.qml", properties)
                    }
                }
            })",
                               {{"session", QVariant::fromValue(&session)}}),
                 qPrintable(view.error()));
        // The bank screen is the StackView's current item; its viewModel property gives the
        // view-model that the steps drive directly.
        QQuickItem *bank = view.root()->property("currentItem").value<QQuickItem *>();
        auto *vm = bank->property("viewModel").value<QuestionBankViewModel *>();
        QTRY_COMPARE(vm->chapterOptions().size(), 2);
        QVERIFY(!view.find("pointSection", true));
        vm->setChapterIndex(1);
        QTRY_VERIFY(view.find("pointSection", true));
        vm->setPointIndex(1);
        QTRY_VERIFY(view.find("emptySection", true));
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        QVERIFY(QmlHarness::saveScreenshot(view.window(), "question-bank-empty"));
        // The ask button emits chatRequested, which the host stores in chatScene and chatMessage.
        QVERIFY(view.click("askButton"));
        QCOMPARE(view.root()->property("chatScene").toString(), QStringLiteral("practice"));
        QCOMPARE(view.root()->property("chatMessage").toString(),
                 QStringLiteral("给我出几道「正数和负数」的练习题"));
        // The pick button fetches the five registered questions; the empty section then goes away.
        QVERIFY(view.click("pickButton"));
        QTRY_VERIFY(view.find("questionSection", true));
        QTRY_COMPARE(vm->questionModel()->rowCount(), 5);
        QVERIFY(!view.find("emptySection", true));
        QVERIFY(QmlHarness::waitAtRest(view.window()));
        QVERIFY(QmlHarness::saveScreenshot(view.window(), "question-bank"));

        // Clicking the first row asks to open practice; the host pushes PracticeView, giving depth
        // 2, with properties from the first question.
        QVERIFY(view.click(view.find("questionRow", true)));
        QTRY_COMPARE(view.root()->property("depth").toInt(), 2);
        QQuickItem *practice = view.root()->property("currentItem").value<QQuickItem *>();
        QCOMPARE(practice->property("questionId").toString(), QStringLiteral("900111"));
        QCOMPARE(practice->property("source").toString(), QStringLiteral("practice"));
        QCOMPARE(guard.warnings(), QStringList());
    }
};

// The moc include is needed for Gate and TestQuestionBank, the Q_OBJECT classes declared in this
// file.
QTEST_MAIN(TestQuestionBank)
#include "tst_questionbank.moc"
