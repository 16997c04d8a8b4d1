// The screen base: late answers dropped after a new appearance and after the view-model is gone, the alert
// shown from a failure and dismissed, a cancellation never shown, the loading flag and its signal, and the
// load helper that puts these together around one request.
#include "ApiError.h"
#include "Await.h"
#include "ErrorText.h"
#include "ScreenViewModel.h"
#include "TestPlatform.h"

#include <QCoro/QCoroSignal>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>
#include <vector>

Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(ScreenViewModel::FailurePlace)

namespace {

// Logging category handed to awaitLoad and awaitWrite, so the helpers' log lines from these tests
// fall under one test category.
Q_LOGGING_CATEGORY(lcTest, "quorvel.test")

// The answer a load waits for, given when the test says so.
class Gate : public QObject {
    Q_OBJECT
public:
    // Emits a null failure, so the waiting side takes the answer path.
    void open(QString answer) { Q_EMIT opened(std::move(answer), nullptr); }
    // Emits an empty answer with the failure, so the waiting side takes the failure path and
    // ignores the text.
    void fail(std::exception_ptr failure) { Q_EMIT opened(QString(), std::move(failure)); }
Q_SIGNALS:
    // Answer and failure travel in one signal so that a single qCoro await receives both as a
    // tuple; exactly one of the two is meaningful per emission.
    void opened(QString answer, std::exception_ptr failure);
};

// A screen as the view-models use the base: one load that writes its answer only while it is still wanted.
class Screen : public ScreenViewModel {
public:
    using ScreenViewModel::setLoading;
    // Written only by the apply steps below, so it stays empty whenever a load or write is
    // dropped, refused or failed.
    QString value;
    // Records busy() at the moment the write's apply step runs; it stays empty when that step
    // never runs, such as on a failure or a write tied to an appearance that was left.
    std::optional<bool> busyWhenApplied;

    // What became of the answer: "written", "dropped" (a newer appearance) or "gone" (no view-model).
    QCoro::Task<QString> load(Gate *gate, std::shared_ptr<bool> resumed) {
        // The token is taken before the await, so the checks after it compare against the
        // appearance the load began in, not the one current at resumption.
        const Appearance appearance = this->appearance();
        setLoading(true);
        // The coroutine suspends here until the gate emits; everything above has already run by
        // the time load() returns to the caller.
        const auto [answer, failure] = co_await qCoro(gate, &Gate::opened);
        *resumed = true;
        // Once the view-model is destroyed no member may be touched, so this return comes before
        // setLoading(false) and before any write to value.
        if (!appearance.alive())
            co_return QStringLiteral("gone");
        // The flag is cleared before the currency check, so a dropped or renewed appearance still
        // leaves loading false, as the lateAnswers rows for drop and renew expect.
        setLoading(false);
        if (!appearance.current())
            co_return QStringLiteral("dropped");
        // A failure still counts as "written": it was handled for the current appearance, only as
        // an alert instead of a value.
        if (failure)
            showFailure(failure);
        else
            value = answer;
        co_return QStringLiteral("written");
    }

    // The same load through the base's helper; an answer "bad" is refused by the step that applies it.
    QCoro::Task<bool> loadThrough(Gate *gate, FailurePlace place = FailurePlace::Alert) {
        // The appearance is captured at call time and passed with the request, the apply step, the
        // category, a log prefix and the placement; the tests expect true only when the apply step
        // ran without throwing for a still-current appearance.
        co_return co_await awaitLoad(
            appearance(), answerOf(gate),
            [this](QString answer) {
                // Throwing from the apply step is how the "refused when applied" rows reach the
                // helper's failure handling with the same message as a decoding failure.
                if (answer == u"bad")
                    throw ApiError::decoding();
                value = std::move(answer);
            },
            lcTest, "test load:", place);
    }

    // A write through the base's helper: the answer it gives back, whatever became of the screen.
    QCoro::Task<std::optional<QString>> writeThrough(Gate *gate, std::optional<Appearance> wanted) {
        // Unlike awaitLoad, no appearance is required: with wanted empty the write counts while
        // the view-model lives, and with wanted set it counts only for that appearance.
        const Settled<QString> written = co_await awaitWrite(
            answerOf(gate),
            [this](const QString &answer) {
                // Taken inside the apply step, so the test can check that the busy state still
                // held when the outcome was applied.
                busyWhenApplied = busy();
                if (answer == u"bad")
                    throw ApiError::decoding();
                value = answer;
            },
            lcTest, "test write:", FailurePlace::Alert, wanted);
        // Turns the settled result into an optional, so the test can read "-" for "nothing given
        // back".
        co_return written ? std::optional(*written) : std::nullopt;
    }

private:
    // Static, so it never touches the screen; it turns a failure from the gate into a thrown
    // exception, which is how the helpers see a failed request.
    static QCoro::Task<QString> answerOf(Gate *gate) {
        const auto [answer, failure] = co_await qCoro(gate, &Gate::opened);
        if (failure)
            std::rethrow_exception(failure);
        co_return answer;
    }
};

} // namespace

class TestScreenViewModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row names what happens while the load waits, the string load() should return, and the
    // value left on the screen.
    void lateAnswers_data() {
        QTest::addColumn<QString>("between"); // what happens while the load waits
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("value");
        QTest::newRow("same appearance") << "nothing"
                                         << "written"
                                         << "answer";
        QTest::newRow("appearance dropped") << "drop"
                                            << "dropped"
                                            << "";
        QTest::newRow("appearance renewed") << "renew"
                                            << "dropped"
                                            << "";
        QTest::newRow("alert dismissed meanwhile") << "dismiss"
                                                   << "written"
                                                   << "answer";
        QTest::newRow("view-model destroyed") << "destroy"
                                              << "gone"
                                              << "";
    }
    void lateAnswers() {
        QFETCH(QString, between);
        QFETCH(QString, outcome);
        QFETCH(QString, value);
        Gate gate;
        auto screen = std::make_unique<Screen>();
        // Shared so it outlives the screen in the destroy row; it proves that the coroutine
        // actually resumed even when the answer came back "gone".
        auto resumed = std::make_shared<bool>(false);
        auto task = screen->load(&gate, resumed);
        // Loading is already set because the coroutine ran up to its await before load() returned.
        QVERIFY(screen->loading());
        if (between == QLatin1String("drop"))
            screen->dropAppearance();
        else if (between == QLatin1String("renew"))
            screen->renewAppearance();
        else if (between == QLatin1String("dismiss"))
            screen->dismissMessage();
        else if (between == QLatin1String("destroy"))
            screen.reset();
        // The emission resumes the suspended load, which then runs the checks against the captured
        // appearance.
        gate.open(QStringLiteral("answer"));
        QCOMPARE(Await::result(task), outcome);
        QVERIFY(*resumed);
        // In the destroy row the pointer is null, so only the returned outcome and the resumption
        // are checked.
        if (screen) {
            QCOMPARE(screen->value, value);
            QVERIFY(!screen->loading());
            // Covers the dismiss row too: dismissing while waiting neither blocks the write nor
            // leaves an alert.
            QVERIFY(!screen->alertVisible());
        }
    }

    // Each row gives the event while the request waits, what the gate answers, whether the helper
    // reports success, and the resulting value and message.
    void loadHelper_data() {
        QTest::addColumn<QString>("between"); // what happens while the request waits
        QTest::addColumn<QString>("answer");  // what the request gives; "fail" and "cancel" throw
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // A null QString; message() is expected to compare equal to it whenever no alert is shown.
        const QString none;
        QTest::newRow("answer") << "nothing"
                                << "answer" << true << "answer" << none;
        // A request failure is shown as an alert with the message the tests use for a decoding
        // error.
        QTest::newRow("failure shown") << "nothing"
                                       << "fail" << false << none << "响应格式不正确";
        QTest::newRow("answer refused when applied") << "nothing"
                                                     << "bad" << false << none << "响应格式不正确";
        // A cancelled transport is a failure that is never shown.
        QTest::newRow("cancelled: no alert") << "nothing"
                                             << "cancel" << false << none << none;
        QTest::newRow("answer after the screen left") << "drop"
                                                      << "answer" << false << none << none;
        QTest::newRow("failure after the screen left") << "drop"
                                                       << "fail" << false << none << none;
        QTest::newRow("failure after a newer appearance") << "renew"
                                                          << "fail" << false << none << none;
        QTest::newRow("failure after the view-model went") << "destroy"
                                                           << "fail" << false << none << none;
    }
    void loadHelper() {
        QFETCH(QString, between);
        QFETCH(QString, answer);
        QFETCH(bool, applied);
        QFETCH(QString, value);
        QFETCH(QString, message);
        Gate gate;
        auto screen = std::make_unique<Screen>();
        // Counts loadingChanged so the test can require exactly one rise and one fall, whatever
        // happened meanwhile.
        QSignalSpy loading(screen.get(), &ScreenViewModel::loadingChanged);
        auto task = screen->loadThrough(&gate);
        QVERIFY(screen->loading());
        if (between == QLatin1String("drop"))
            screen->dropAppearance();
        else if (between == QLatin1String("renew"))
            screen->renewAppearance();
        else if (between == QLatin1String("destroy"))
            screen.reset();
        // Cancellation is built as a transport error of kind Cancelled wrapped in ApiError, the
        // same way the other tests build it.
        if (answer == QLatin1String("fail"))
            gate.fail(std::make_exception_ptr(ApiError::decoding()));
        else if (answer == QLatin1String("cancel"))
            gate.fail(std::make_exception_ptr(
                ApiError::transport(TransportError::fromKind(TransportError::Kind::Cancelled))));
        else
            gate.open(answer);
        // The result is read even when the screen was destroyed; the coroutine must finish without
        // touching it.
        QCOMPARE(Await::result(task), applied);
        if (!screen)
            return; // nothing was touched: the address sanitizer would have said so
        QCOMPARE(screen->value, value);
        QCOMPARE(screen->message(), message);
        QCOMPARE(screen->alertVisible(), !message.isEmpty());
        QVERIFY(!screen->loading());
        // Two emissions also in the drop and renew rows: the flag rose once at the start and fell
        // once at the end.
        QCOMPARE(loading.count(), 2);
    }

    void writeHelper_data() {
        // A write counts while the view-model lives, also after the screen left the appearance it began in.
        QTest::addColumn<QString>("between");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("given"); // what the helper gives back; "-" for nothing
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("forAppearance"); // the write means something only to the screen as it stood
        const QString none;
        // With forAppearance set and the screen left, the answer is still given back but not
        // applied, so value stays empty.
        QTest::newRow("answer for a screen left") << "drop"
                                                  << "answer"
                                                  << "answer" << none << none << true;
        // The failure of a write tied to a left appearance is neither given back nor shown.
        QTest::newRow("failure for a screen left") << "drop"
                                                   << "fail"
                                                   << "-" << none << none << true;
        QTest::newRow("answer") << "nothing"
                                << "answer"
                                << "answer"
                                << "answer" << none << false;
        QTest::newRow("answer after the screen left") << "drop"
                                                      << "answer"
                                                      << "answer"
                                                      << "answer" << none << false;
        QTest::newRow("failure shown") << "nothing"
                                       << "fail"
                                       << "-" << none << "响应格式不正确" << false;
        // Without an appearance, leaving the screen does not hide the write's failure: the alert
        // is still shown.
        QTest::newRow("failure after the screen left") << "drop"
                                                       << "fail"
                                                       << "-" << none << "响应格式不正确" << false;
        // A refused answer is still given back to the caller, while the screen shows the failure
        // instead of taking the value.
        QTest::newRow("answer refused when applied") << "nothing"
                                                     << "bad"
                                                     << "bad" << none << "响应格式不正确" << false;
        // After the view-model is gone the answer is still given back, which the test reads from
        // the task before returning.
        QTest::newRow("answer after the view-model went") << "destroy"
                                                          << "answer"
                                                          << "answer" << none << none << false;
        // What the caller does after the write (a reload it starts) is still the write's: `busy` holds on.
        QTest::newRow("held over what follows") << "hold"
                                                << "answer"
                                                << "answer"
                                                << "answer" << none << false;
    }
    void writeHelper() {
        QFETCH(QString, between);
        QFETCH(QString, answer);
        QFETCH(QString, given);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(bool, forAppearance);
        Gate gate;
        auto screen = std::make_unique<Screen>();
        QSignalSpy busy(screen.get(), &ScreenViewModel::busyChanged);
        // An optional, so only the hold row takes a BusyHold before the write and the test can
        // release it at a chosen point.
        std::optional<ScreenViewModel::BusyHold> held;
        if (between == QLatin1String("hold"))
            held.emplace(screen->holdBusy());
        // The appearance is captured before any drop below, so a forAppearance write is tied to
        // the screen as it stood when the write began.
        auto task =
            screen->writeThrough(&gate, forAppearance ? std::optional(screen->appearance()) : std::nullopt);
        // Busy is already raised because the write ran up to its await before writeThrough
        // returned.
        QVERIFY(screen->busy());
        if (between == QLatin1String("drop"))
            screen->dropAppearance();
        else if (between == QLatin1String("destroy"))
            screen.reset();
        if (answer == QLatin1String("fail"))
            gate.fail(std::make_exception_ptr(ApiError::decoding()));
        else
            gate.open(answer);
        // A write that gave nothing back reads as "-", matching the data rows.
        QCOMPARE(Await::result(task).value_or(QStringLiteral("-")), given);
        if (!screen)
            return;
        QCOMPARE(screen->value, value);
        QCOMPARE(screen->message(), message);
        // The outcome is applied before the button is freed.
        QVERIFY(screen->busyWhenApplied.value_or(true));
        // Only the outstanding hold keeps busy raised once the write has finished.
        QCOMPARE(screen->busy(), held.has_value());
        held.reset();
        QVERIFY(!screen->busy());
        // Two emissions also in the hold row: the overlapping hold and write give one rise and one
        // fall, not one per holder.
        QCOMPARE(busy.count(), 2);
    }

    void failurePlaces_data() {
        // A failed load, then the retry: where each placement puts the failure, and what the retry clears.
        QTest::addColumn<ScreenViewModel::FailurePlace>("place");
        QTest::addColumn<QString>("answer"); // what the first request gives: "fail", "bad", "cancel"
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("error");
        const QString none;
        const QString bad = QStringLiteral("响应格式不正确");
        using P = ScreenViewModel::FailurePlace;
        // Alert puts the failure in message() with no in-place error; InPlace puts it in error()
        // with no alert; Silent and cancellation leave both empty.
        QTest::newRow("alert") << P::Alert << "fail" << bad << none;
        QTest::newRow("in place") << P::InPlace << "fail" << none << bad;
        QTest::newRow("in place, refused when applied") << P::InPlace << "bad" << none << bad;
        QTest::newRow("in place, cancelled") << P::InPlace << "cancel" << none << none;
        QTest::newRow("silent") << P::Silent << "fail" << none << none;
    }
    void failurePlaces() {
        QFETCH(ScreenViewModel::FailurePlace, place);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        QFETCH(QString, error);
        Screen screen;
        // Counts errorChanged, expected once when an in-place error is set and never otherwise.
        QSignalSpy errors(&screen, &ScreenViewModel::errorChanged);
        Gate first;
        auto failed = screen.loadThrough(&first, place);
        if (answer == QLatin1String("cancel"))
            first.fail(std::make_exception_ptr(
                ApiError::transport(TransportError::fromKind(TransportError::Kind::Cancelled))));
        else if (answer == QLatin1String("fail"))
            first.fail(std::make_exception_ptr(ApiError::decoding()));
        else
            first.open(answer);
        // Every row fails its first load, whether from the request, from the apply step or from a
        // cancellation.
        QVERIFY(!Await::result(failed));
        QCOMPARE(screen.message(), message);
        QCOMPARE(screen.alertVisible(), !message.isEmpty());
        QCOMPARE(screen.error(), error);
        QCOMPARE(screen.hasError(), !error.isEmpty());
        QCOMPARE(errors.count(), error.isEmpty() ? 0 : 1);
        QVERIFY(!screen.loading());

        // "重新加载": the failure in place goes as the retry begins, not only once it answered.
        Gate second;
        auto retried = screen.loadThrough(&second, place);
        // With these rows, an in-place error is already gone here, before the second gate has
        // answered.
        QCOMPARE(screen.hasError(), place != ScreenViewModel::FailurePlace::InPlace && !error.isEmpty());
        QVERIFY(screen.loading());
        // A successful retry applies its answer and leaves no error in any placement.
        second.open(QStringLiteral("answer"));
        QVERIFY(Await::result(retried));
        QCOMPARE(screen.value, QStringLiteral("answer"));
        QVERIFY(!screen.hasError());
        QVERIFY(screen.error().isEmpty());
    }

    void inPlaceFailureOfLateLoadDropped() {
        // A failure of a load the screen no longer waits for does not cover what a newer load showed.
        Screen screen;
        Gate older;
        // The older load waits in place; renewing the appearance below makes it stale.
        auto dropped = screen.loadThrough(&older, ScreenViewModel::FailurePlace::InPlace);
        screen.renewAppearance();
        Gate newer;
        auto shown = screen.loadThrough(&newer, ScreenViewModel::FailurePlace::InPlace);
        newer.open(QStringLiteral("answer"));
        QVERIFY(Await::result(shown));
        // The stale failure arrives after the newer load succeeded; it must neither report success
        // nor set an in-place error.
        older.fail(std::make_exception_ptr(ApiError::decoding()));
        QVERIFY(!Await::result(dropped));
        QVERIFY(!screen.hasError());
        QCOMPARE(screen.value, QStringLiteral("answer"));
    }

    void loadingClearedByALeavingScreenStaysClear() {
        // The screen left with two loads under way and cleared the flag: their ends do not raise it again.
        Gate gates[2];
        Screen screen;
        // Both loads start under the same appearance; dropping it makes both stale.
        auto first = screen.loadThrough(&gates[0]);
        auto second = screen.loadThrough(&gates[1]);
        screen.dropAppearance();
        // Cleared by hand, as a leaving screen would; the later ends of the loads must not raise
        // or toggle it again.
        screen.setLoading(false);
        gates[0].open(QStringLiteral("0"));
        // False, since the appearance the load began in was dropped.
        QVERIFY(!Await::result(first));
        QVERIFY(!screen.loading());
        gates[1].open(QStringLiteral("1"));
        QVERIFY(!Await::result(second));
        QVERIFY(!screen.loading());
    }

    void loadHelperOverlapping_data() {
        QTest::addColumn<bool>("olderEndsFirst");
        QTest::newRow("older ends first") << true;
        QTest::newRow("newer ends first") << false;
    }
    void loadHelperOverlapping() {
        // A newer load took over (another filter): the flag follows it alone, whichever ends first.
        QFETCH(bool, olderEndsFirst);
        // Two gates, so each load's end can be triggered separately and in either order.
        Gate gates[2];
        Screen screen;
        std::vector<QCoro::Task<bool>> loads;
        loads.push_back(screen.loadThrough(&gates[0]));
        // The renewal makes the first load stale before the second begins.
        screen.renewAppearance();
        loads.push_back(screen.loadThrough(&gates[1]));
        // Index of the load that ends first: 0 for the older, 1 for the newer.
        const int first = olderEndsFirst ? 0 : 1;
        gates[first].open(QString::number(first));
        // Only the newer load, index 1, reports success.
        QCOMPARE(Await::result(loads[first]), first == 1);
        // Older first: the flag stays up for the still-pending newer load. Newer first: the flag
        // falls even though the older one still waits.
        QCOMPARE(screen.loading(), olderEndsFirst);
        gates[1 - first].open(QString::number(1 - first));
        QCOMPARE(Await::result(loads[1 - first]), first == 0);
        // Only the newer load's answer is applied, whichever order they end in.
        QCOMPARE(screen.value, QStringLiteral("1"));
        QVERIFY(!screen.loading());
    }

    void tokenAfterRenewal() {
        // A load begun after the renewal is the current one; the one before it stays dropped.
        Screen screen;
        const ScreenViewModel::Appearance before = screen.appearance();
        // renewAppearance returns the new token, which loads begun afterwards compare against.
        const ScreenViewModel::Appearance after = screen.renewAppearance();
        QVERIFY(before.alive());
        // The old token still sees the view-model alive, but it is no longer current.
        QVERIFY(!before.current());
        QVERIFY(after.current());
        screen.dropAppearance();
        QVERIFY(!after.current());
        // After a drop, appearance() hands out a fresh token that is current, while the one handed
        // out before it is not.
        QVERIFY(screen.appearance().current());
    }

    void failures_data() {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("message");
        // An HTTP error's own text is shown as the message.
        QTest::newRow("http with message")
            << std::make_exception_ptr(ApiError::http(500, QStringLiteral("服务暂时不可用"))) << true
            << QStringLiteral("服务暂时不可用");
        QTest::newRow("decoding") << std::make_exception_ptr(ApiError::decoding()) << true
                                  << QStringLiteral("响应格式不正确");
        // The expected text is taken from errorText itself, so this row checks that it is used
        // rather than fixing its wording.
        QTest::newRow("no connection")
            << std::make_exception_ptr(
                   ApiError::transport(TransportError::fromKind(TransportError::Kind::NoConnection)))
            << true
            << errorText(std::make_exception_ptr(ApiError::transport(
                             TransportError::fromKind(TransportError::Kind::NoConnection))))
                   .value();
        // An exception that is not an ApiError still produces an alert with the generic text the
        // test expects.
        QTest::newRow("foreign exception") << std::make_exception_ptr(std::runtime_error("boom")) << true
                                           << QStringLiteral("请求失败，请稍后重试");
        // Cancellation is the only row that is not shown and leaves the message empty.
        QTest::newRow("cancelled") << std::make_exception_ptr(ApiError::transport(
                                          TransportError::fromKind(TransportError::Kind::Cancelled)))
                                   << false << QString();
    }
    void failures() {
        QFETCH(std::exception_ptr, failure);
        QFETCH(bool, shown);
        QFETCH(QString, message);
        Gate gate;
        Screen screen;
        QSignalSpy messages(&screen, &ScreenViewModel::messageChanged);
        auto task = screen.load(&gate, std::make_shared<bool>());
        gate.fail(failure);
        // Even a failure counts as "written", since the appearance is still current.
        QCOMPARE(Await::result(task), QStringLiteral("written"));
        QCOMPARE(screen.alertVisible(), shown);
        QCOMPARE(screen.message(), message);
        // One messageChanged emission when an alert appears, none for a cancellation.
        QCOMPARE(messages.count(), shown ? 1 : 0);
        QVERIFY(screen.value.isEmpty());

        screen.dismissMessage();
        QVERIFY(!screen.alertVisible());
        QVERIFY(screen.message().isEmpty());
        // The dismissal clears the message and signals once more.
        QCOMPARE(messages.count(), shown ? 2 : 0);
        screen.dismissMessage(); // closing an alert that is not shown signals nothing
        QCOMPARE(messages.count(), shown ? 2 : 0);
    }

    void cancellationKeepsShownAlert() {
        // A cancelled load says nothing, also not by clearing the failure already shown.
        Screen screen;
        Gate first;
        auto failed = screen.load(&first, std::make_shared<bool>());
        first.fail(std::make_exception_ptr(ApiError::decoding()));
        // Only the side effect matters: the decoding failure is now shown.
        Await::result(failed);
        Gate second;
        auto cancelled = screen.load(&second, std::make_shared<bool>());
        second.fail(std::make_exception_ptr(
            ApiError::transport(TransportError::fromKind(TransportError::Kind::Cancelled))));
        Await::result(cancelled);
        // The earlier alert text survives the cancelled load untouched.
        QCOMPARE(screen.message(), QStringLiteral("响应格式不正确"));
    }

    void loadingFlag_data() {
        QTest::addColumn<QList<bool>>("steps");
        QTest::addColumn<int>("emitted");
        QTest::newRow("on and off") << QList<bool>{true, false} << 2;
        // Setting the same value again emits nothing, so four steps still give one rise and one
        // fall.
        QTest::newRow("repeated values signal once") << QList<bool>{true, true, false, false} << 2;
        // Clearing a flag that is already clear emits nothing.
        QTest::newRow("off while off") << QList<bool>{false} << 0;
    }
    void loadingFlag() {
        QFETCH(QList<bool>, steps);
        QFETCH(int, emitted);
        Screen screen;
        QSignalSpy spy(&screen, &ScreenViewModel::loadingChanged);
        for (const bool step : std::as_const(steps)) {
            screen.setLoading(step);
            QCOMPARE(screen.loading(), step);
        }
        QCOMPARE(spy.count(), emitted);
    }

    void session() {
        TestPlatform platform;
        Screen screen;
        QSignalSpy spy(&screen, &ScreenViewModel::sessionChanged);
        auto session = std::make_unique<AppSession>();
        // Setting the same session twice signals only once.
        screen.setSession(session.get());
        screen.setSession(session.get());
        QCOMPARE(screen.session(), session.get());
        QCOMPARE(spy.count(), 1);
        session.reset(); // the screen never keeps a session alive, nor a dangling one
        // Once the session is destroyed, the screen reports null rather than a stale pointer.
        QCOMPARE(screen.session(), nullptr);
    }
};

// Runs the test slots with a core application and no GUI, which the signals and QSignalSpy need.
QTEST_GUILESS_MAIN(TestScreenViewModel)
#include "tst_screenviewmodel.moc"
