// What a list answer far longer than its page costs its screen: 60 000 notices (some 15 MB, under the
// answer's limit) answering the inbox page's request for 50, 100 000 chapters or 100 000 memories, loaded
// into the screen offscreen with every frame drawn, the resident set sampled and the event loop timed all the
// way. The screen takes its page of rows and makes those in sight. Before, the inbox answer took the process
// past 5.5 GB with the window frozen; the chapters some 270 MB (the 2000 rows of their page made at once) and
// the memories some 70 MB (the answer read whole).
#include "AccountAPIClient.h"
#include "AppFonts.h"
#include "ChapterPickerViewModel.h"
#include "HomeInboxViewModel.h"
#include "InboxAPIClient.h"
#include "InboxFixture.h"
#include "LearningAPIClient.h"
#include "MemoriesViewModel.h"
#include "MemoryPolicy.h"
#include "PageSuite.h"
#include "ResidentMemory.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QTest>

#include <malloc.h>

namespace {

// The rows a list screen shows; none while it loads.
qsizetype shownRows(const QmlHarness::SessionPage &page) {
    if (const auto *vm = page.viewModel<HomeInboxViewModel>())
        return vm->loading() ? 0 : vm->messages().size();
    if (const auto *vm = page.viewModel<ChapterPickerViewModel>())
        return vm->loading() ? 0 : vm->chapters().size();
    const auto *vm = page.viewModel<MemoriesViewModel>();
    return vm->loading() ? 0 : vm->entries().size();
}

// `count` copies of `row` numbered from 1: notices by a numeric "id" in a bare array, other rows by `id` as
// text in an envelope's "items".
QByteArray answer(const QJsonObject &row, const QString &id, int count, bool envelope) {
    QJsonArray rows;
    for (int n = 1; n <= count; ++n) {
        QJsonObject numbered = row; // one object changed over and over keeps every value it had
        numbered.insert(id, envelope ? QJsonValue(QString::number(n)) : QJsonValue(n));
        rows.append(numbered);
    }
    return (envelope ? QJsonDocument(QJsonObject{{"items", rows}}) : QJsonDocument(rows))
        .toJson(QJsonDocument::Compact);
}

} // namespace

class BenchInboxMemory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        MemoryPolicy::apply(); // as the app does first thing
        AppFonts::install(*qGuiApp);
    }

    void floodedAnswer_data() {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qsizetype>("page");
        QTest::newRow("60 000 notices") << "HomeInboxView" << InboxAPIClient::listPath
                                        << answer(inboxMessage(1), "id", 60000, false) << qsizetype(50);
        QTest::newRow("50 notices, the page's own")
            << "HomeInboxView" << InboxAPIClient::listPath << answer(inboxMessage(1), "id", 50, false)
            << qsizetype(50);
        QTest::newRow("100 000 chapters")
            << "ChapterPickerView" << LearningAPIClient::chaptersPath
            << answer({{"subject", "math"}, {"stage", "junior"}, {"grade", 7}, {"name", "有理数"}}, "code",
                      100000, true)
            << ChapterList::maxRows;
        QTest::newRow("100 000 memories")
            << "MemoriesView" << AccountAPIClient::memoriesPath
            << answer(
                   {{"kind", "goal"}, {"text", "每天背二十个单词"}, {"created_at", "2026-03-01T08:00:00Z"}},
                   "id", 100000, true)
            << MemoryList::maxRows;
    }
    void floodedAnswer() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer keeps freed memory in quarantine: the resident set says nothing there");
#endif
        QFETCH(QString, view);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(qsizetype, page);
        constexpr qint64 boundKb = 64 * 1024;
        QmlHarness::SessionPage screen(QSize(520, 900));
        screen.platform.transport->fallback = [body, path](const HttpRequest &request) {
            return request.url.path().endsWith(path) ? FakeTransport::Reply::json(200, body)
                                                     : FakeTransport::Reply::json(404, "{}");
        };
        malloc_trim(0); // what making the answers freed is no part of the figure
        const qint64 before = residentKb();
        resetPeakResident();
        qint64 longestStall = 0;
        QElapsedTimer loading;
        QBENCHMARK_ONCE {
            QVERIFY2(screen.loadType(view), qPrintable(screen.view->error()));
            loading.start();
            while (shownRows(screen) == 0) {
                QElapsedTimer stall;
                stall.start();
                screen.view->window().update();
                QCoreApplication::processEvents();
                longestStall = std::max(longestStall, stall.elapsed());
                QVERIFY2(loading.elapsed() < 60000, "the list did not load in a minute");
            }
            QVERIFY(QmlHarness::waitAtRest(screen.view->window())); // the rows are laid out and drawn
        }
        const qint64 peak = peakResidentKb();
        qInfo(
            "%s (%lld kB of JSON): resident set %lld MB before, peak %lld MB, %lld MB after; growth %lld kB; "
            "loaded in %lld ms, the event loop answering within %lld ms",
            QTest::currentDataTag(), qint64(body.size() / 1024), before / 1024, peak / 1024,
            residentKb() / 1024, peak - before, loading.elapsed(), longestStall);
        QCOMPARE(shownRows(screen), page);
        QVERIFY2(peak - before <= boundKb, "the answer grows the screen past its page");
        // The whole answer is checked and cut in one slice of the event loop: about 0.35 s in a debug build
        // on a quiet machine, over a second on one that builds the project beside it. The bound tells a
        // frozen window (the whole answer built into rows) from a busy machine; the figure above is the
        // measure.
        QVERIFY2(longestStall < 3000, "the event loop went unanswered for three seconds");
    }
};

QTEST_MAIN(BenchInboxMemory)
#include "bench_inboxmemory.moc"
