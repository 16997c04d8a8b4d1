// What a long reply costs in memory: a reply streamed into the chat screen in pieces of a few characters,
// each frame drawn as the pieces arrive, with the resident set sampled all the way. The chat holds the text
// a few times over (the entry, the bubble's blocks of it) and lays out and draws only what is near the view,
// never a copy or a picture per piece or per line: a bubble painted whole grew by 2 000 times its text, and
// one editor of the whole text by 25 times.

#include "AppFonts.h"
#include "AppSession.h"
#include "CompanionChatViewModel.h"
#include "LoopbackServer.h"
#include "MemoryPolicy.h"
#include "QmlHarness.h"
#include "RealNetwork.h"
#include "ResidentMemory.h"
#include "RobotStore.h"
#include "TestPlatform.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QQuickItem>
#include <QTest>
#include <QThread>

namespace {

const QString chatPath = QStringLiteral("/ai/v1/companion/chat:stream");

// The chat screen against a scripted service whose second reply is `body`, after a short first exchange: the
// chat's first reply makes what every later one uses (its bubble's types, the glyphs, the text engine's
// caches), some 3 MB whatever the reply's length.
struct ChatScreen {
    TestPlatform platform;
    AppSession session;
    QmlHarness::View view{QSize(430, 860)};
    CompanionChatViewModel *vm = nullptr;

    explicit ChatScreen(QJsonObject bundle = TestPlatform::defaultBundle()) : platform(std::move(bundle)) {}

    // Without a `body`, the second reply comes from wherever the platform's transport is by then.
    bool open(const QByteArray &body) {
        platform.transport->fallback = [](const HttpRequest &) {
            return FakeTransport::Reply::json(404, "{}");
        };
        platform.transport->on("POST", chatPath,
                               FakeTransport::Reply::json(
                                   200, "event: delta\ndata: {\"text\":\"好\"}\n\nevent: done\ndata: {}\n"));
        if (!body.isEmpty())
            platform.transport->on("POST", chatPath, FakeTransport::Reply::json(200, body));
        session.setAccessToken(QStringLiteral("tok"));
        if (!view.loadType(QStringLiteral("CompanionChatView"), {{"session", QVariant::fromValue(&session)}}))
            return false;
        vm = view.root()->property("viewModel").value<CompanionChatViewModel *>();
        vm->send(QStringLiteral("你好"));
        return QTest::qWaitFor([this] { return !vm->isStreaming(); }, 5000) &&
               QmlHarness::waitAtRest(view.window());
    }
};

// The resident set around one turn, and the longest the event loop went unanswered while it streamed.
struct TurnCost {
    qint64 beforeKb = 0;
    qint64 peakKb = 0;
    qint64 afterKb = 0;
    qint64 longestStallMs = 0;
};

TurnCost streamTurn(ChatScreen &screen, const QString &question) {
    TurnCost cost;
    cost.beforeKb = residentKb();
    cost.peakKb = cost.beforeKb;
    QElapsedTimer turn;
    turn.start();
    QBENCHMARK_ONCE {
        screen.vm->send(question);
        while (screen.vm->isStreaming()) {
            QElapsedTimer stall;
            stall.start();
            screen.view.window().update();
            QCoreApplication::processEvents();
            cost.longestStallMs = std::max(cost.longestStallMs, stall.elapsed());
            cost.peakKb = std::max(cost.peakKb, residentKb());
        }
        // The last frame of the reply laid out and drawn.
        if (!QmlHarness::waitAtRest(screen.view.window()))
            qWarning("the chat did not come to rest");
    }
    cost.peakKb = std::max(cost.peakKb, residentKb());
    cost.afterKb = residentKb();
    return cost;
}

// A service in a thread of its own: it sends whatever the chat does meanwhile, as a service elsewhere would.
struct ServiceThread {
    QThread thread;
    QObject context;
    std::unique_ptr<LoopbackServer> service;

    explicit ServiceThread(LoopbackServer::Answer answer) {
        context.moveToThread(&thread);
        thread.start();
        inThread([&] { (service = std::make_unique<LoopbackServer>())->answer(chatPath.toUtf8(), answer); });
    }
    ~ServiceThread() {
        inThread([this] { service.reset(); });
        thread.quit();
        thread.wait();
    }
    void inThread(const std::function<void()> &work) {
        QMetaObject::invokeMethod(&context, work, Qt::BlockingQueuedConnection);
    }
};

} // namespace

class BenchChatMemory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        MemoryPolicy::apply(); // as the app does first thing
        AppFonts::install(*qGuiApp);
        RobotStore::shared().setAutoSpeak(false);
    }

    // A reply of `kb` kB of text in pieces of six Chinese characters (18 bytes of UTF-8), as the service
    // sends them, streamed into the chat screen with every frame drawn on the way.
    void streamedReply_data() {
        QTest::addColumn<int>("kb");
        // Past the reply's limit the turn is cut as too large, keeping the text that came before: whatever
        // the service sends, the chat holds no more than that limit's worth.
        QTest::newRow("1 MB, cut at the limit") << 1024;
        // Under the limit, the text stays, in its bubble.
        QTest::newRow("250 kB, kept") << 250;
    }
    void streamedReply() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer keeps freed memory in quarantine: the resident set says nothing there");
#endif
        QFETCH(int, kb);
        // The most the resident set may grow, in times the text (in UTF-8). It grows 1 to 4 times here, and
        // up to 14 times when this is the process's first long reply (its heap grows as the entry's text is
        // copied for each piece); one editor of the whole text took 18 to 20 times, a bubble painted whole
        // 2 000 times.
        constexpr double bound = 20;
        const QString piece = QStringLiteral("学习很快乐。");
        const qint64 pieceBytes = piece.toUtf8().size();
        const qint64 pieces = kb * 1024LL / pieceBytes;
        const QByteArray event = "event: delta\ndata: {\"text\":\"" + piece.toUtf8() + "\"}\n\n";
        ChatScreen screen;
        QVERIFY2(screen.open(event.repeated(pieces) + "event: done\ndata: {}\n"),
                 qPrintable(screen.view.error()));
        const TurnCost cost = streamTurn(screen, QStringLiteral("写一篇很长的文章"));
        const qint64 textKb = pieces * pieceBytes / 1024;
        qInfo("reply of %lld kB of text: resident set %lld MB before, peak %lld MB, %lld MB after; "
              "growth %.1f times the text",
              textKb, cost.beforeKb / 1024, cost.peakKb / 1024, cost.afterKb / 1024,
              double(cost.peakKb - cost.beforeKb) / double(textKb));
        // The text that arrived stays on screen either way; a cut one is followed by the failure.
        const qsizetype keptPieces =
            std::min<qint64>(pieces, CompanionChatViewModel::kReplyTextLimit / pieceBytes);
        const bool cut = keptPieces < pieces;
        const ListModel<ChatMessage> &messages = screen.vm->messages();
        QCOMPARE(messages.rowCount(), cut ? 6 : 5); // the greeting, two questions and their replies
        QCOMPARE(messages.at(4).text(), piece.repeated(keptPieces));
        if (cut)
            QCOMPARE(messages.at(5).kind(), ChatMessage::Kind::Error);
        QVERIFY2(cost.peakKb - cost.beforeKb <= bound * textKb,
                 "the reply's memory grows with its pieces, not with its text");
    }

    // A reply that never ends, sent at the pace of a fast network (50 MB/s): text, or lines that show nothing
    // (comments, events of no known name, empty texts) after a line of text. The turn is cut at the reply's
    // bounds with its text kept, and the connection holds little of what was sent ahead (what came before the
    // answer's head was seen, some MB). Before, it held all that came (128 MB here), and the lines without
    // text were never cut.
    void endlessReply_data() {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QString>("kept");
        const QString piece = QStringLiteral("学习很快乐。");
        QTest::newRow("text") << QByteArray()
                              << "event: delta\ndata: {\"text\":\"" + piece.toUtf8() + "\"}\n\n"
                              << piece.repeated(CompanionChatViewModel::kReplyTextLimit /
                                                piece.toUtf8().size());
        QTest::newRow("lines without text")
            << QByteArray("event: delta\ndata: {\"text\":\"先说一句\"}\n\n")
            << QByteArray(": keep-alive\nevent: ping\ndata: {}\n\nevent: delta\ndata: {\"text\":\"\"}\n\n")
                   .repeated(64)
            << QStringLiteral("先说一句");
    }
    void endlessReply() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer keeps freed memory in quarantine: the resident set says nothing there");
#endif
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, chunk);
        QFETCH(QString, kept);
        ServiceThread elsewhere(LoopbackServer::Answer::endless(
            "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream", start, chunk, qint64(128) << 20,
            // Unpaced over loopback, Qt's network thread at times reads the whole body before the limit of
            // the stream's buffer reaches it, which no network this side of the machine does.
            qint64(50) << 20));
        const LoopbackServer &service = *elsewhere.service;
        QJsonObject bundle = TestPlatform::defaultBundle();
        bundle.insert("QVLAiBaseURL", service.url("/ai").toString());
        ChatScreen screen(bundle);
        QVERIFY2(screen.open({}), qPrintable(screen.view.error()));
        RealNetwork real;
        const TurnCost cost = streamTurn(screen, QStringLiteral("一直说下去"));
        qInfo("endless reply, %lld MB sent: resident set %lld MB before, peak %lld MB, %lld MB after; growth "
              "%lld kB; the event loop answered within %lld ms",
              service.sent() >> 20, cost.beforeKb / 1024, cost.peakKb / 1024, cost.afterKb / 1024,
              cost.peakKb - cost.beforeKb, cost.longestStallMs);
        const ListModel<ChatMessage> &messages = screen.vm->messages();
        QCOMPARE(messages.at(4).text(), kept);
        QCOMPARE(messages.rows().last().text(), QStringLiteral("服务器返回的数据过大，请稍后重试"));
        QVERIFY2(cost.peakKb - cost.beforeKb <= 32 * 1024,
                 "an endless reply grows the chat past what it keeps");
    }

    // A reply of a line of text and then 20 000 events that each would be an entry of their own. The turn
    // is cut after a few dozen of them, the line staying on screen; the chat grows by a few MB and answers
    // all the way. Before the cut, 20 000 error entries took the process to 1.65 GB in 25 s.
    void eventFlood_data() {
        QTest::addColumn<QByteArray>("event");
        QTest::newRow("20 000 errors")
            << QByteArray("event: error\ndata: {\"code\":\"busy\",\"message\":\"服务繁忙，请稍后再试\"}\n\n");
        QTest::newRow("20 000 cards")
            << QByteArray("event: confirm\ndata: {\"skill\":\"path.create\",\"title\":\"创建学习路径\","
                          "\"args\":{\"chapter_id\":\"c1\"}}\n\n");
    }
    void eventFlood() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer keeps freed memory in quarantine: the resident set says nothing there");
#endif
        QFETCH(QByteArray, event);
        constexpr qint64 boundKb = 64 * 1024;
        ChatScreen screen;
        QVERIFY2(screen.open("event: delta\ndata: {\"text\":\"先说一句\"}\n\n" + event.repeated(20000) +
                             "event: done\ndata: {}\n"),
                 qPrintable(screen.view.error()));
        const TurnCost cost = streamTurn(screen, QStringLiteral("出错了吗"));
        qInfo("20 000 events: resident set %lld MB before, peak %lld MB, %lld MB after; growth %lld kB; "
              "the event loop answered within %lld ms",
              cost.beforeKb / 1024, cost.peakKb / 1024, cost.afterKb / 1024, cost.peakKb - cost.beforeKb,
              cost.longestStallMs);
        const ListModel<ChatMessage> &messages = screen.vm->messages();
        // The greeting, two questions and their replies, the reply's entries, and the cut.
        QCOMPARE(messages.rowCount(), 5 + CompanionChatViewModel::kReplyEntryLimit + 1);
        QCOMPARE(messages.at(4).text(), QStringLiteral("先说一句"));
        QCOMPARE(messages.rows().last().text(), QStringLiteral("服务器返回的数据过大，请稍后重试"));
        QVERIFY2(cost.peakKb - cost.beforeKb <= boundKb, "a flood of entries grows the chat without bound");
        QVERIFY2(cost.longestStallMs < 1000, "the event loop went unanswered for a second");
    }
};

QTEST_MAIN(BenchChatMemory)
#include "bench_chatmemory.moc"
