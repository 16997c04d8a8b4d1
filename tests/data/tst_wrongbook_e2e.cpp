// The client against the local stand-in over the real network stack: what the server answers decodes into the
// models, and a learner's answers move an entry through the wrong book.
#include "ErrorText.h"
#include "LocalService.h"
#include "WrongBookAPIClient.h"

#include <QTest>

namespace {

// Answered wrong with "A" to file an entry, then right with lowercase "c" in review.
constexpr qint64 kNegativeNumberChoice = 901011; // key "C"
// Filing this one shows the variants endpoint coming up short.
constexpr qint64 kSolidFigureChoice = 904011;    // its chapter holds three questions

} // namespace

class TestWrongBookE2E : public QObject {
    Q_OBJECT

private:
    // Recreated in init for each test, so every test starts with an empty wrong book.
    std::unique_ptr<LocalService> m_service;
    const WrongBookAPIClient m_client{};

private Q_SLOTS:
    void init() { m_service = std::make_unique<LocalService>(QStringLiteral("13800138000")); }
    // Destroys the service before the next init makes a new one.
    void cleanup() { m_service.reset(); }

    void answersMoveAnEntryThroughTheBook() {
        AppSession &session = *m_service->session;
        const AnswerResultResponse wrong = Await::result(
            m_client.submitAnswer(kNegativeNumberChoice, QStringLiteral("A"), "practice", session));
        QVERIFY(!wrong.correct);
        // The wrong answer reports the correct key "C" and a solution of at least two steps.
        QCOMPARE(wrong.correctAnswer->value, std::optional<QString>("C"));
        QVERIFY(wrong.solution->steps->size() >= 2);
        QVERIFY(wrong.wrongItem);
        const WrongItem filed = *wrong.wrongItem;
        QCOMPARE(filed.state, QStringLiteral("active"));
        QVERIFY(filed.due);
        QCOMPARE(filed.question->options->size(), 4);
        QVERIFY(filed.errorLayers->tags && !filed.errorLayers->tags->isEmpty());

        const WrongBookList active = Await::result(m_client.listWrongItems("active", false, session));
        // The active list holds exactly the filed entry, equal field by field to the one in the
        // answer.
        QCOMPARE(active.items, QList<WrongItem>{filed});

        const VariantsResponse variants = Await::result(m_client.fetchVariants(filed.wrongItemId, session));
        QCOMPARE(variants.wrongItemId, filed.wrongItemId);
        QCOMPARE(variants.items.size(), 3);
        QVERIFY(!variants.insufficient);

        // Three right answers raise the streak to 1, 2 and 3; lowercase "c" counts as right. After
        // the third, the entry leaves the active list.
        for (int i = 0; i < 3; ++i) {
            const AnswerResultResponse right = Await::result(
                m_client.submitAnswer(kNegativeNumberChoice, QStringLiteral("c"), "review", session));
            QVERIFY(right.correct);
            QCOMPARE(right.wrongItem->correctStreak, i + 1);
        }
        QVERIFY(Await::result(m_client.listWrongItems("active", false, session)).items.isEmpty());
        const WrongBookList mastered = Await::result(m_client.listWrongItems("mastered", false, session));
        QCOMPARE(mastered.items.size(), 1);
        // A mastered entry has no next review time.
        QVERIFY(!mastered.items.first().nextReviewAt);

        Await::result(m_client.deleteWrongItem(filed.wrongItemId, session));
        QVERIFY(Await::result(m_client.listWrongItems("mastered", false, session)).items.isEmpty());
        try {
            // Deleting the same id again fails with 404, and errorText carries the server's
            // message.
            Await::result(m_client.deleteWrongItem(filed.wrongItemId, session));
            QFAIL("a deleted entry is gone");
        } catch (const ApiError &error) {
            QCOMPARE(error.status(), 404);
            QCOMPARE(errorText(std::current_exception()), std::optional<QString>("这道错题不存在或已删除"));
        }
    }

    void fewVariantsAreInsufficient() {
        AppSession &session = *m_service->session;
        const AnswerResultResponse wrong = Await::result(
            m_client.submitAnswer(kSolidFigureChoice, QStringLiteral("A"), "practice", session));
        const VariantsResponse variants =
            Await::result(m_client.fetchVariants(wrong.wrongItem->wrongItemId, session));
        // Only two variants come back, and the response flags them as insufficient.
        QCOMPARE(variants.items.size(), 2);
        QVERIFY(variants.insufficient);
    }

    void refusalsCarryTheServersMessage() {
        try {
            // An unknown question id gives 404, and the error message is the server's own text.
            Await::result(m_client.submitAnswer(1, QStringLiteral("A"), "practice", *m_service->session));
            QFAIL("no question 1");
        } catch (const ApiError &error) {
            QCOMPARE(error.status(), 404);
            QCOMPARE(error.message(), QStringLiteral("题目不存在"));
        }
    }
};

QTEST_GUILESS_MAIN(TestWrongBookE2E)
#include "tst_wrongbook_e2e.moc"
