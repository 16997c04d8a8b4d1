#include "TodayTasksCardViewModel.h"

#include "ApiError.h"
#include "HomeLogging.h"
#include "LearningAPIClient.h"
#include "LearningPlan.h"
#include "Settled.h"

#include <optional>

TodayTasksCardViewModel::TodayTasksCardViewModel(QObject *parent) : ScreenViewModel(parent) {}

TodayTasksCardViewModel::~TodayTasksCardViewModel() = default;

void TodayTasksCardViewModel::sessionReplaced() {
    QObject::disconnect(m_lastPathConnection);
    if (AppSession *session = this->session())
        m_lastPathConnection =
            connect(session, &AppSession::lastPathIdChanged, this, &TodayTasksCardViewModel::lastPathChanged);
    // Another session may remember another path.
    lastPathChanged();
}

void TodayTasksCardViewModel::setTitle(const QString &title) {
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void TodayTasksCardViewModel::setSize(const QString &size) {
    if (m_size == size)
        return;
    m_size = size;
    Q_EMIT sizeChanged();
}

void TodayTasksCardViewModel::setOnScreen(bool onScreen) {
    if (m_onScreen == onScreen)
        return;
    m_onScreen = onScreen;
    Q_EMIT onScreenChanged();
    if (onScreen) {
        auto task = runLoad(); // runs on by itself; its outcome lands in the properties
        return;
    }
    // Leaving the screen drops the load under way; coming back loads again.
    dropAppearance();
}

void TodayTasksCardViewModel::reload() {
    if (!m_onScreen)
        return;
    auto task = runLoad();
}

void TodayTasksCardViewModel::lastPathChanged() {
    if (!m_onScreen)
        return;
    auto task = runLoad();
}

QString TodayTasksCardViewModel::progressLine() const {
    if (!m_path)
        return {};
    return m_path->goal + QStringLiteral(" · 已完成 ") + QString::number(m_progress.done) + u'/' +
           QString::number(m_progress.total);
}

namespace {

// The path, or a cancellation (never shown) when the session moved on to another path while the request was
// out: neither its answer nor its failure says anything about the card any more.
QCoro::Task<LearningPathView> fetchCurrent(QPointer<AppSession> session, qint64 pathId) {
    Settled<LearningPathView> path = co_await settle(LearningAPIClient().fetchPath(pathId, *session));
    if (!session || session->lastPathId() != pathId)
        throw ApiError::transport(TransportError::fromKind(TransportError::Kind::Cancelled));
    co_return std::move(path).take();
}

} // namespace

QCoro::Task<> TodayTasksCardViewModel::runLoad() {
    // Only the newest load may write: a new one, or leaving the screen, drops the one under way.
    const Appearance load = renewAppearance();
    QPointer<AppSession> session = this->session();
    // A path forgotten is no longer shown. A signed-in learner this machine remembers no path for (signed
    // out and in again) may still have one on the service: remembering it reloads the card through the
    // session's change.
    if (!session || !session->lastPathId()) {
        setError(std::nullopt);
        setPath(std::nullopt);
    }
    // A plan that could not be read is a failure in the card, never the invitation: that would tell a learner
    // with a path under way that they have not begun.
    std::optional<qint64> pathId;
    const bool asked = co_await awaitLoad(
        load, LearningPlanClient().currentPathId(session),
        [&pathId](std::optional<qint64> id) { pathId = id; }, lcHome,
        "today's tasks: plan not read:", FailurePlace::InPlace);
    if (!asked)
        co_return;
    if (!pathId || !session) {
        setError(std::nullopt);
        setPath(std::nullopt);
        co_return;
    }

    const bool loaded = co_await awaitLoad(
        load, fetchCurrent(session, *pathId), [this](LearningPathView path) { setPath(std::move(path)); },
        lcHome, "today's tasks: path not loaded:", FailurePlace::InPlace);
    if (!loaded && load.current() && hasError())
        setPath(std::nullopt);
}

void TodayTasksCardViewModel::setPath(std::optional<LearningPathView> path) {
    if (m_path == path)
        return;
    m_path = std::move(path);
    m_progress = m_path ? PathProgress::of(*m_path) : PathProgress();
    Q_EMIT pathChanged();
}
