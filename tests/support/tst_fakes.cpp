// The scripted transport and store end every call still waiting on them when they go away or when its request
// is aborted, at once and without the event loop, so no coroutine outlives its test suspended.
#include "FakeAppStore.h"
#include "FakeTransport.h"

#include <QTest>

#include <memory>
#include <optional>

namespace {

// What became of one call: nothing yet, an answer, or the failure it threw.
struct Outcome {
    // Set as each helper coroutine's last step, whether it got an answer or caught a failure, so a
    // test can tell a call still suspended from one that has ended.
    bool ended = false;
    // A stream records its status as soon as it opens, before any line is read, so a stream held
    // mid-body has a status but has not ended.
    std::optional<int> status;
    std::optional<TransportError::Kind> failure;
    // Stays empty unless the purchase throws an AppStoreError.
    QString storeError;
};

// The outcome is held through a shared_ptr so that it stays readable after the coroutine ends and
// after the transport that ended it is gone.
QCoro::Task<> sendTo(Transport &transport, HttpRequest request, std::shared_ptr<Outcome> outcome) {
    try {
        const HttpResponse response = co_await transport.send(std::move(request));
        outcome->status = response.status;
    } catch (const TransportError &error) {
        outcome->failure = error.kind();
    }
    outcome->ended = true;
}

// After the status it reads lines until `nextLine` yields false; a failure mid-body is recorded in
// `failure` next to the status already set.
QCoro::Task<> readAll(Transport &transport, HttpRequest request, std::shared_ptr<Outcome> outcome) {
    try {
        std::unique_ptr<ByteStream> stream = co_await transport.open(std::move(request));
        outcome->status = stream->response().status;
        while (co_await stream->nextLine()) {
        }
    } catch (const TransportError &error) {
        outcome->failure = error.kind();
    }
    outcome->ended = true;
}

// Only the message of a failed purchase is kept; a success leaves `storeError` empty.
QCoro::Task<> buy(AppStore &store, std::shared_ptr<Outcome> outcome) {
    try {
        co_await store.purchase(QStringLiteral("monthly"), QUuid::createUuid());
    } catch (const AppStoreError &error) {
        outcome->storeError = error.message();
    }
    outcome->ended = true;
}

HttpRequest requestTo(const QString &path) {
    HttpRequest request;
    request.url = QUrl(QStringLiteral("https://api.test.example") + path);
    return request;
}

} // namespace

class TestFakes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The three rows: an answer delayed a minute, a stream delayed a minute, and a stream held
    // mid-body on a Completion that is never finished.
    void unansweredCallsEndWithTheirTransport_data() {
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<bool>("held");
        QTest::newRow("a delayed answer") << false << false;
        QTest::newRow("a delayed stream") << true << false;
        QTest::newRow("a stream held mid-body") << true << true;
    }
    void unansweredCallsEndWithTheirTransport() {
        QFETCH(bool, streamed);
        QFETCH(bool, held);
        // Held in a unique_ptr so that the test can destroy it while the call is suspended on it.
        auto transport = std::make_unique<FakeTransport>();
        auto hold = std::make_shared<Completion>(); // never settled
        FakeTransport::Reply reply = FakeTransport::Reply::json(200, "a\nb\n");
        // A delay of 60 000 ms outlasts every wait in the test, so the call can only end through
        // the transport going away.
        reply = held ? reply.heldAfter(1, hold) : reply.after(60000);
        transport->on("GET", QStringLiteral("/x"), reply);
        auto outcome = std::make_shared<Outcome>();
        QCoro::Task<> call = streamed ? readAll(*transport, requestTo(QStringLiteral("/x")), outcome)
                                      : sendTo(*transport, requestTo(QStringLiteral("/x")), outcome);
        // Only the held stream needs turns of the event loop, to open and send its first line
        // before it stops.
        if (held)
            QTRY_VERIFY(outcome->status.has_value()); // open, and waiting for the hold
        QVERIFY(!outcome->ended);

        transport.reset();
        QVERIFY(outcome->ended); // at once: no turn of the event loop in between
        QCOMPARE(outcome->failure, std::optional(TransportError::Kind::Cancelled));
    }

    // The abort is finished right after the send, and the end must come well within two seconds
    // rather than after the minute's delay.
    void abortedDelayedRequestEndsBeforeItsDelay() {
        FakeTransport transport;
        transport.on("GET", QStringLiteral("/x"), FakeTransport::Reply::json(200, "{}").after(60000));
        HttpRequest request = requestTo(QStringLiteral("/x"));
        request.abort = std::make_shared<Completion>();
        auto outcome = std::make_shared<Outcome>();
        QCoro::Task<> call = sendTo(transport, request, outcome);
        request.abort->finish();
        QTRY_VERIFY_WITH_TIMEOUT(outcome->ended, 2000);
        QCOMPARE(outcome->failure, std::optional(TransportError::Kind::Cancelled));
    }

    // Cancelled before the call is made: the call fails at once with Cancelled, yet the transport
    // still records it.
    void cancelledTransportEndsLaterCallsAtOnce() {
        FakeTransport transport;
        transport.on("GET", QStringLiteral("/x"), FakeTransport::Reply::json(200, "{}"));
        transport.cancelPending();
        auto outcome = std::make_shared<Outcome>();
        QCoro::Task<> call = sendTo(transport, requestTo(QStringLiteral("/x")), outcome);
        QVERIFY(outcome->ended);
        QCOMPARE(outcome->failure, std::optional(TransportError::Kind::Cancelled));
        QCOMPARE(transport.count(QStringLiteral("/x")), 1); // still recorded
    }

    // An answer is never delivered during the call itself: right after it the outcome is still
    // open, and a turn of the loop brings the 204.
    void answersStillComeOnALaterTurn() {
        FakeTransport transport;
        transport.on("GET", QStringLiteral("/x"), FakeTransport::Reply::json(204, ""));
        auto outcome = std::make_shared<Outcome>();
        QCoro::Task<> call = sendTo(transport, requestTo(QStringLiteral("/x")), outcome);
        QVERIFY(!outcome->ended);
        QTRY_VERIFY(outcome->ended);
        QCOMPARE(outcome->status, std::optional(204));
    }

    // The purchase waits on a Completion that never finishes, so only destroying the store can end
    // it, with the store's own failure message.
    void heldPurchaseFailsWithItsStore() {
        auto store = std::make_unique<FakeAppStore>();
        store->answers = {FakeAppStore::Answer::success().heldUntil(std::make_shared<Completion>())};
        auto outcome = std::make_shared<Outcome>();
        QCoro::Task<> call = buy(*store, outcome);
        QCoreApplication::processEvents(); // past the first turn: waiting for the hold
        QVERIFY(!outcome->ended);
        store.reset();
        QVERIFY(outcome->ended);
        QCOMPARE(outcome->storeError, QStringLiteral("购买未能完成，请稍后再试"));
    }
};

// QTEST_GUILESS_MAIN runs the suite under a QCoreApplication, since nothing here draws.
QTEST_GUILESS_MAIN(TestFakes)
#include "tst_fakes.moc"
