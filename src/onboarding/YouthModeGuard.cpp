#include "YouthModeGuard.h"

#include "Clock.h"
#include "ErrorText.h"
#include "OnboardingAPIClient.h"
#include "OnboardingLogging.h"
#include "Platform.h"

#include <cmath>

YouthModeGuard::YouthModeGuard(QObject *parent)
    : ScreenViewModel(parent), m_lastBeat(Platform::clock().now()) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        auto beat = heartbeat(); // runs on by itself; overlapping beats each apply their own answer
    });
}

void YouthModeGuard::start(AppSession *session) {
    setSession(session);
    stop();
    m_lastBeat = Platform::clock().now();
    auto query = refresh(); // runs on by itself
    m_timer.start(m_interval);
    Q_EMIT startedChanged();
}

void YouthModeGuard::stop() {
    dropAppearance(); // answers still on their way belong to the run that ends here
    if (m_timer.isActive()) {
        m_timer.stop();
        Q_EMIT startedChanged();
    }
    setSnapshot(std::nullopt);
}

QCoro::Task<> YouthModeGuard::refresh() {
    if (!session() || !session()->isLoggedIn())
        co_return;
    co_await apply(OnboardingAPIClient().fetchUsage(*session()));
}

QCoro::Task<> YouthModeGuard::heartbeat() {
    // Without a token the beat is not taken: the next one that can be sent reports the whole gap.
    if (!session() || !session()->isLoggedIn())
        co_return;
    const double elapsed = double(m_lastBeat.msecsTo(Platform::clock().now())) / 1000.0;
    // Taken before sending, so a beat whose request fails is not reported again.
    m_lastBeat = Platform::clock().now();
    co_await apply(OnboardingAPIClient().postHeartbeat(deltaSeconds(elapsed), *session()));
}

qint64 YouthModeGuard::deltaSeconds(double elapsedSeconds) {
    // Also a clock set back (negative) and anything that is not a number.
    if (!(elapsedSeconds >= 1.0))
        return 1;
    if (elapsedSeconds >= 180.0)
        return 180;
    return qint64(std::trunc(elapsedSeconds));
}

QString YouthModeGuard::overlayMessage(const UsageState &snapshot) {
    return snapshot.message.value_or(defaultRestMessage);
}

QString YouthModeGuard::usageLine(const UsageState &snapshot) {
    if (!snapshot.enforced)
        return {};
    return QStringLiteral("今日已用 %1/%2 分钟").arg(snapshot.usedMinutes).arg(snapshot.dailyMinutes);
}

namespace {

// Whether a failure is a 200 whose body could not be read: the only failure that still counts.
bool unreadable(std::exception_ptr thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const JsonDecodeError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

QCoro::Task<> YouthModeGuard::apply(QCoro::Task<UsageState> answer) {
    const Appearance run = appearance();
    const quint64 number = ++m_sent;
    Settled<UsageState> settled = co_await settle(std::move(answer));
    std::optional<UsageState> state;
    if (settled) {
        state = std::move(*settled);
    } else if (unreadable(settled.failure())) {
        // A 200 that cannot be read still counts: it clears the state.
        qCDebug(lcOnboarding) << "usage answer not readable";
    } else {
        // Only a 200 counts: any other answer leaves the state as it was. It comes again each minute the
        // service is away, so it is no more than a debug line.
        qCDebug(lcOnboarding) << "usage not reported:" << failureSummary(settled.failure());
        co_return;
    }
    if (!run.current() || number < m_lastApplied)
        co_return;
    m_lastApplied = number;
    setSnapshot(std::move(state));
}

void YouthModeGuard::setSnapshot(std::optional<UsageState> snapshot) {
    if (m_snapshot == snapshot)
        return;
    m_snapshot = std::move(snapshot);
    Q_EMIT snapshotChanged();
}
