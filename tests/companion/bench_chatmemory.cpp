// What a long reply costs in memory: a reply streamed into the chat screen in pieces of a few characters,
// each frame drawn as the pieces arrive, with the resident set sampled all the way. The chat holds the text
// a few times over (the entry, the bubble's blocks of it) and lays out and draws only what is near the view,
// never a copy or a picture per piece or per line: a bubble painted whole grew by 2 000 times its text, and
// one editor of the whole text by 25 times.

#include "AppFonts.h"
#include "AppSession.h"
#include "CompanionChatViewModel.h"
#include "MemoryPolicy.h"
#include "QmlHarness.h"
#include "ResidentMemory.h"
#include "RobotStore.h"
#include "TestPlatform.h"

#include <QQuickItem>
#include <QTest>

namespace {} // namespace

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
        QTest::addColumn<bool>("kept");
        // Past the reply's limit the turn ends as too large and its text goes: whatever the service sends,
        // the chat holds no more than that limit's worth.
        QTest::newRow("1 MB, ended at the limit") << 1024 << false;
        // Under the limit, the text stays, in its bubble.
        QTest::newRow("250 kB, kept") << 250 << true;
    }
    void streamedReply() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer keeps freed memory in quarantine: the resident set says nothing there");
#endif
        QFETCH(int, kb);
        QFETCH(bool, kept);
        // The most the resident set may grow, in times the text (in UTF-8). It grows 1 to 4 times here, and
        // up to 14 times when this is the process's first long reply (its heap grows as the entry's text is
        // copied for each piece); one editor of the whole text took 18 to 20 times, a bubble painted whole
        // 2 000 times.
        constexpr double bound = 20;
        const QString piece = QStringLiteral("学习很快乐。");
        const qint64 pieceBytes = piece.toUtf8().size();
        const qint64 pieces = kb * 1024LL / pieceBytes;
        const QByteArray event = "event: delta\ndata: {\"text\":\"" + piece.toUtf8() + "\"}\n\n";
        TestPlatform platform;
        platform.transport->fallback = [](const HttpRequest &) {
            return FakeTransport::Reply::json(404, "{}");
        };
        const QString chatPath = QStringLiteral("/ai/v1/companion/chat:stream");
        platform.transport->on("POST", chatPath,
                               FakeTransport::Reply::json(200, event + "event: done\ndata: {}\n"));
        platform.transport->on(
            "POST", chatPath,
            FakeTransport::Reply::json(200, event.repeated(pieces) + "event: done\ndata: {}\n"));
        AppSession session;
        session.setAccessToken(QStringLiteral("tok"));
        QmlHarness::View view(QSize(430, 860));
        QVERIFY2(
            view.loadType(QStringLiteral("CompanionChatView"), {{"session", QVariant::fromValue(&session)}}),
            qPrintable(view.error()));
        auto *vm = view.root()->property("viewModel").value<CompanionChatViewModel *>();
        // A short exchange first: the chat's first reply makes what every later one uses (its bubble's
        // types, the glyphs, the text engine's caches), some 3 MB whatever the reply's length.
        vm->send(QStringLiteral("你好"));
        QTRY_VERIFY(!vm->isStreaming());
        QTest::qWait(200);

        const qint64 before = residentKb();
        qint64 peak = before;
        QBENCHMARK_ONCE {
            vm->send(QStringLiteral("写一篇很长的文章"));
            while (vm->isStreaming()) {
                view.window().update();
                QCoreApplication::processEvents();
                peak = std::max(peak, residentKb());
            }
            QTest::qWait(200); // the last frame of the reply is laid out and drawn
        }
        peak = std::max(peak, residentKb());
        const qint64 textKb = pieces * pieceBytes / 1024;
        qInfo("reply of %lld kB of text: resident set %lld MB before, peak %lld MB, %lld MB after; "
              "growth %.1f times the text",
              textKb, before / 1024, peak / 1024, residentKb() / 1024,
              double(peak - before) / double(textKb));
        QCOMPARE(vm->messages().rowCount(), 5); // the greeting, two questions and their replies
        const ChatMessage &reply = vm->messages().rows().at(4);
        QCOMPARE(reply.kind() == ChatMessage::Kind::Error, !kept);
        if (kept)
            QCOMPARE(reply.text().size(), pieces * piece.size());
        QVERIFY2(peak - before <= bound * textKb,
                 "the reply's memory grows with its pieces, not with its text");
    }
};

QTEST_MAIN(BenchChatMemory)
#include "bench_chatmemory.moc"
