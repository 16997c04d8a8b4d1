/*
 * Tests PracticeViewModel against a scripted submitter: the Answers helper gives the view model a
 * submit function whose coroutine records each call and then waits on a shared Completion until
 * the test calls finish() or the helper is destroyed. A test can therefore check the busy state
 * while a submission is pending and the graded state after release, with QTRY macros running the
 * event loop until the coroutine resumes. Most tests create a TestPlatform and AppSession, hand
 * the session to the view model, set an answer and submit, then read back what is displayed and
 * the queued Analytics events. Other cases cover titles, id text round-trips, option rows, failure
 * messages and a result that arrives after the view model is gone.
 */
#include "Analytics.h"
#include "ApiError.h"
#include "AppSession.h"
#include "PracticeViewModel.h"
#include "TestPlatform.h"
#include "WrongBookModels.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A submitter that answers when the test says so, and remembers what it was given.
struct Answers {
    // One recorded submission, holding the arguments exactly as the view model passed them.
    struct Call {
        qint64 questionId;
        QString answer;
        QString source;
    };
    QList<Call> calls;
    // A single Completion shared by every submission from this helper, so one finish() decides all
    // of them.
    std::shared_ptr<Completion> release = std::make_shared<Completion>();
    // Held by pointer so a suspended coroutine can still decrement it through its own copy.
    std::shared_ptr<int> waiting = std::make_shared<int>(0); // submissions waiting for `release`
    std::optional<AnswerResultResponse> result;
    // When both are set, failure wins, because it is checked first after release.
    std::optional<ApiError> failure;

    // A submission the test left waiting fails, so that no coroutine outlives the test.
    ~Answers() {
        release->abandon();
        // The count only drops as each waiting coroutine resumes, which needs the event loop to
        // deliver the resumption.
        while (*waiting > 0)
            QCoreApplication::processEvents();
    }

    PracticeViewModel::Submit submit() {
        // Only calls.append uses `this`; everything needed after the suspension is copied into
        // locals first, so a late resumption reads no member of Answers.
        return [this](qint64 id, QString answer, QString source,
                      AppSession &) -> QCoro::Task<AnswerResultResponse> {
            calls.append({id, answer, source});
            auto release = this->release;
            // result and failure are copied at submission time, so changing them afterwards does
            // not affect a submission that is already waiting.
            auto result = this->result;
            auto failure = this->failure;
            auto waiting = this->waiting;
            ++*waiting;
            const bool released = co_await Completion::wait(release);
            --*waiting;
            if (!released)
                throw ApiError::http(503, QStringLiteral("not answered"));
            if (failure)
                throw *failure;
            co_return *result;
        };
    }
};

// Builds a response with question id 7 and, when a wrong state is given, wrong item id 3 and
// streak 2. The solution is always present, but its steps may be absent.
AnswerResultResponse graded(bool correct, std::optional<QString> value, std::optional<QStringList> steps,
                            std::optional<QString> wrongState) {
    AnswerResultResponse result;
    result.questionId = 7;
    result.correct = correct;
    if (value)
        result.correctAnswer = AnswerResultResponse::CorrectAnswer{value};
    result.solution = AnswerResultResponse::Solution{steps};
    if (wrongState) {
        WrongItem item;
        item.wrongItemId = 3;
        item.state = *wrongState;
        item.correctStreak = 2;
        result.wrongItem = item;
    }
    return result;
}

QuestionSnapshot::Option option(std::optional<QString> label, std::optional<QString> text) {
    return {std::move(label), std::move(text)};
}

// Renders each row's display text, adding " ✓" when checked, for example "B. 2 ✓".
QStringList rowsOf(const PracticeViewModel &vm) {
    QStringList rows;
    for (const PracticeOptionRow &row : vm.rows().rows())
        rows << row.display() + (row.checked ? " ✓" : "");
    return rows;
}

} // namespace

class TestPracticeViewModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void titleAndStem_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("title");
        QTest::newRow("review") << "review"
                                << "复习原题";
        QTest::newRow("practice") << "practice"
                                  << "同源练习";
        // The source match is case-sensitive: "Review" gets the practice title.
        QTest::newRow("anything else") << "Review"
                                       << "同源练习";
    }
    void titleAndStem() {
        QFETCH(QString, source);
        QFETCH(QString, title);
        PracticeViewModel vm([](qint64, QString, QString, AppSession &) -> QCoro::Task<AnswerResultResponse> {
            co_return AnswerResultResponse();
        });
        VariantQuestion question;
        // 2^53 + 1 cannot be held exactly by a double, so a double conversion anywhere would
        // change the digits.
        question.questionId = 9007199254740993;
        vm.setQuestion(question, source);
        QCOMPARE(vm.title(), title);
        QCOMPARE(vm.stemText(), QStringLiteral("题目 #9007199254740993"));
        QVERIFY(vm.freeText());
        // From QML the id travels as text, never through a double.
        QCOMPARE(vm.questionIdText(), QStringLiteral("9007199254740993"));
        vm.setQuestionIdText(QStringLiteral("9007199254740995"));
        QCOMPARE(vm.questionId(), Q_INT64_C(9007199254740995));
    }

    void submitRules_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces and tabs") << " \t " << false;
        // Only spaces and tabs count as blank; a lone newline is expected to enable submit.
        QTest::newRow("a line break counts") << "\n" << true;
        QTest::newRow("spaces around a letter") << "  x " << true;
    }
    void submitRules() {
        QFETCH(QString, answer);
        QFETCH(bool, enabled);
        TestPlatform platform;
        AppSession session;
        Answers answers;
        answers.result = graded(true, std::nullopt, std::nullopt, std::nullopt);
        PracticeViewModel vm(answers.submit());
        vm.setSession(&session);
        vm.setAnswer(answer);
        QCOMPARE(vm.canSubmit(), enabled);
        vm.submit();
        // A disabled submit makes no call at all.
        QCOMPARE(answers.calls.size(), enabled ? 1 : 0);
        if (enabled) {
            QCOMPARE(answers.calls[0].answer, answer); // sent as typed
            // release is never finished here, so the call stays pending and the view model stays
            // busy until Answers abandons it on destruction.
            QVERIFY(vm.busy() && !vm.canSubmit());
            vm.submit(); // one request at a time
            QCOMPARE(answers.calls.size(), 1);
        }
    }

    void options() {
        PracticeViewModel vm;
        vm.setOptions(
            {option("A", "1"), option("B", "2"), option(std::nullopt, "无标签"), option("B", "重复")});
        // With no answer yet, the unlabeled row already shows as checked, because an empty label
        // matches the empty answer.
        QCOMPARE(rowsOf(vm), (QStringList{"A. 1", "B. 2", ". 无标签 ✓", "B. 重复"}));
        vm.choose(1);
        QCOMPARE(vm.answer(), QStringLiteral("B"));
        // Choosing index 1 sets the answer to its label, and every row with that label shows as
        // checked, including the duplicate "B".
        QCOMPARE(rowsOf(vm), (QStringList{"A. 1", "B. 2 ✓", ". 无标签", "B. 重复 ✓"}));
        vm.choose(2);
        // Choosing the unlabeled option leaves an empty answer, which cannot be submitted.
        QCOMPARE(vm.answer(), QString());
        QVERIFY(!vm.canSubmit());
        vm.setOptionList({QVariantMap{{"hasLabel", true}, {"label", "C"}, {"hasText", false}, {"text", ""}}});
        // hasText false yields no text even though a "text" key is present.
        QCOMPARE(vm.options().first().text, std::nullopt);
    }

    void results_data() {
        QTest::addColumn<bool>("correct");
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<std::optional<QStringList>>("steps");
        QTest::addColumn<std::optional<QString>>("wrongState");
        QTest::addColumn<QStringList>("shown");
        const std::optional<QString> none;
        QTest::newRow("right, everything")
            << true << std::optional<QString>("B")
            << std::optional<QStringList>({"移项", "合并", "系数化为 1"})
            << std::optional<QString>("mastered")
            << QStringList{"答对了",  "checkmark.circle", "标准答案 B",   "mastered 2",
                           "1. 移项", "2. 合并",          "3. 系数化为 1"};
        // With no standard answer, steps or wrong item, only the verdict and its symbol are shown.
        QTest::newRow("wrong, nothing else")
            << false << none << std::optional<QStringList>() << none << QStringList{"答错了", "xmark.circle"};
        // An empty step list adds no step lines, while the standard answer and the wrong state
        // with streak 2 still appear.
        QTest::newRow("empty steps") << false << std::optional<QString>("4")
                                     << std::optional<QStringList>(QStringList())
                                     << std::optional<QString>("active")
                                     << QStringList{"答错了", "xmark.circle", "标准答案 4", "active 2"};
    }
    void results() {
        QFETCH(bool, correct);
        QFETCH(std::optional<QString>, value);
        QFETCH(std::optional<QStringList>, steps);
        QFETCH(std::optional<QString>, wrongState);
        QFETCH(QStringList, shown);
        TestPlatform platform;
        AppSession session;
        Answers answers;
        answers.result = graded(correct, value, steps, wrongState);
        PracticeViewModel vm(answers.submit());
        vm.setSession(&session);
        vm.setQuestionId(42);
        vm.setSource("practice");
        vm.setAnswer("B");
        // Taking the count before submitting makes index `before` this submission's event,
        // provided nothing else is queued in between.
        const qsizetype before = Analytics::shared().queuedCount();
        vm.submit();
        answers.release->finish();
        QTRY_VERIFY(vm.graded());
        QStringList seen{vm.verdict(), vm.verdictSymbol()};
        if (vm.hasStandardAnswer())
            seen << "标准答案 " + vm.standardAnswer();
        if (vm.hasWrongItem())
            seen << vm.wrongItemState() + " " + vm.correctStreak();
        seen << vm.steps();
        QCOMPARE(seen, shown);
        QVERIFY(!vm.busy() && !vm.canSubmit());
        vm.setAnswer("C"); // the answer is final once graded
        QCOMPARE(vm.answer(), QStringLiteral("B"));
        // Event properties are compared as strings: the id as decimal text and correct as "true"
        // or "false".
        const Analytics::Event event = Analytics::shared().queuedEvents().at(before);
        QCOMPARE(event.name, QStringLiteral("practice_submit"));
        QCOMPARE(event.props.value("question_id"), QStringLiteral("42"));
        QCOMPARE(event.props.value("correct"), correct ? QStringLiteral("true") : QStringLiteral("false"));
        QCOMPARE(event.props.value("source"), QStringLiteral("practice"));
    }

    // A failure shows its text and lets the learner try again.
    void failure() {
        TestPlatform platform;
        AppSession session;
        Answers answers;
        answers.failure = ApiError::http(500, QStringLiteral("请求失败（500）"));
        PracticeViewModel vm(answers.submit());
        vm.setSession(&session);
        vm.setAnswer("x");
        vm.submit();
        answers.release->finish();
        // The error's text becomes the message unchanged.
        QTRY_COMPARE(vm.message(), QStringLiteral("请求失败（500）"));
        // After a failure the answer is kept and submit is enabled again.
        QVERIFY(!vm.graded() && vm.canSubmit());
        QCOMPARE(vm.answer(), QStringLiteral("x"));
        vm.dismissMessage();
        QCOMPARE(vm.message(), QString());
    }

    // The answer outlives the screen: a late result touches nothing of it but is still recorded.
    void resultAfterTheScreenIsGone() {
        TestPlatform platform;
        AppSession session;
        Answers answers;
        answers.result = graded(false, std::nullopt, std::nullopt, std::nullopt);
        auto vm = std::make_unique<PracticeViewModel>(answers.submit());
        vm->setSession(&session);
        vm->setQuestionId(5);
        vm->setAnswer("x");
        vm->submit();
        // Destroys the view model while its submission is still waiting.
        vm.reset();
        // Counting after the reset leaves only the late result's event to raise the count by one.
        const qsizetype before = Analytics::shared().queuedCount();
        answers.release->finish();
        QTRY_COMPARE(Analytics::shared().queuedCount(), before + 1);
        // The event carries the id set before destruction.
        QCOMPARE(Analytics::shared().queuedEvents().last().props.value("question_id"), QStringLiteral("5"));
    }
};

// Runs under a QCoreApplication without a GUI; the event loop is still available for the QTRY
// macros and the helper's destructor.
QTEST_GUILESS_MAIN(TestPracticeViewModel)
#include "tst_practiceviewmodel.moc"
