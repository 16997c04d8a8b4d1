// What an inbox answer far longer than the page costs: 60 000 notices (some 15 MB, under the answer's limit)
// answering the page's request for 50, loaded into the inbox page offscreen with every frame drawn, the
// resident set sampled and the event loop timed all the way. The page takes the 50 rows it asked for; before
// it did, the answer took the process past 5.5 GB with the window frozen.
#include "AppFonts.h"
#include "HomeInboxViewModel.h"
#include "InboxFixture.h"
#include "MemoryPolicy.h"
#include "PageSuite.h"
#include "ResidentMemory.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QTest>

class BenchInboxMemory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        MemoryPolicy::apply(); // as the app does first thing
        AppFonts::install(*qGuiApp);
    }

    void floodedAnswer_data() {
        QTest::addColumn<int>("notices");
        QTest::newRow("60 000 notices") << 60000;
        QTest::newRow("50 notices, the page's own") << 50;
    }
    void floodedAnswer() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer keeps freed memory in quarantine: the resident set says nothing there");
#endif
        QFETCH(int, notices);
        constexpr qint64 boundKb = 64 * 1024;
        QmlHarness::SessionPage page(QSize(520, 900));
        QByteArray body;
        {
            QJsonArray messages;
            QJsonObject message = inboxMessage(1);
            for (int id = 1; id <= notices; ++id) {
                message.insert("id", id);
                messages.append(message);
            }
            body = QJsonDocument(messages).toJson(QJsonDocument::Compact);
        }
        page.platform.transport->fallback = [body](const HttpRequest &request) {
            return request.url.path() == InboxAPIClient::listPath ? FakeTransport::Reply::json(200, body)
                                                                  : FakeTransport::Reply::json(404, "{}");
        };
        const qint64 before = residentKb();
        qint64 peak = before;
        qint64 longestStall = 0;
        QElapsedTimer loading;
        QBENCHMARK_ONCE {
            QVERIFY2(page.loadType(QStringLiteral("HomeInboxView")), qPrintable(page.view->error()));
            loading.start();
            auto *vm = page.viewModel<HomeInboxViewModel>();
            while (vm->messages().isEmpty() || vm->loading()) {
                QElapsedTimer stall;
                stall.start();
                page.view->window().update();
                QCoreApplication::processEvents();
                longestStall = std::max(longestStall, stall.elapsed());
                peak = std::max(peak, residentKb());
                QVERIFY2(loading.elapsed() < 60000, "the inbox did not load in a minute");
            }
            QVERIFY(QmlHarness::waitAtRest(page.view->window())); // the rows are laid out and drawn
        }
        peak = std::max(peak, residentKb());
        qInfo(
            "%d notices (%lld kB of JSON): resident set %lld MB before, peak %lld MB, %lld MB after; growth "
            "%lld kB; loaded in %lld ms, the event loop answering within %lld ms",
            notices, qint64(body.size() / 1024), before / 1024, peak / 1024, residentKb() / 1024,
            peak - before, loading.elapsed(), longestStall);
        QCOMPARE(page.viewModel<HomeInboxViewModel>()->messages().size(), std::min(notices, 50));
        QVERIFY2(peak - before <= boundKb, "the answer grows the page past the page");
        // The whole answer is checked and cut in one slice of the event loop: about 0.35 s in a debug build
        // on a quiet machine, over a second on one that builds the project beside it. The bound tells a
        // frozen window (the whole answer built into rows) from a busy machine; the figure above is the
        // measure.
        QVERIFY2(longestStall < 3000, "the event loop went unanswered for three seconds");
    }
};

QTEST_MAIN(BenchInboxMemory)
#include "bench_inboxmemory.moc"
