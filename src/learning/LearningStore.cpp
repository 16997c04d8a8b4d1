#include "LearningStore.h"

#include "Analytics.h"
#include "ApiError.h"
#include "AppSession.h"
#include "LearningLogging.h"
#include "LearningPlan.h"

namespace {

// The learner's last path as read afresh: its id, and no view when the server no longer has it.
struct LastPath {
    qint64 pathId = 0;
    std::optional<LearningPathView> view;
};

// Reads the last path: nothing when there is none to read (signed out meanwhile, or the service names no
// path). Only a server that says the path is gone for good (404, 410) answers "no view"; any other failure
// is thrown, as one worth trying again.
QCoro::Task<std::optional<LastPath>> fetchLastPath(QPointer<AppSession> session) {
    const std::optional<qint64> pathId = co_await LearningPlanClient().currentPathId(session);
    if (!pathId || !session)
        co_return std::nullopt;
    LastPath last{*pathId, std::nullopt};
    Settled<LearningPathView> view = co_await settle(LearningAPIClient().fetchPath(*pathId, *session));
    const std::optional<ApiError> failure = apiFailure(view.failure());
    if (!failure || (failure->status() != 404 && failure->status() != 410))
        last.view = std::move(view).take();
    co_return last;
}

// Creates a path. Once it exists on the server it is remembered, and its creation recorded, even when the
// screen that asked for it has gone meanwhile.
QCoro::Task<LearningPathView> createPath(QPointer<AppSession> session,
                                         std::optional<TopicCandidate> candidate, QString chapterCode) {
    const LearningAPIClient client;
    std::optional<LearningPathView> created;
    if (candidate)
        created =
            co_await client.createPathFromTopic(*candidate, LearningAPIClient::defaultPrefetch, *session);
    else
        created =
            co_await client.createPathFromChapter(chapterCode, LearningAPIClient::defaultPrefetch, *session);
    if (session)
        session->setLastPathId(created->pathId);
    if (candidate) {
        // The count the preview promised, not the lessons of the path that came back.
        Analytics::shared().track(QStringLiteral("topic_path_create"),
                                  {{QStringLiteral("lessons"), QString::number(candidate->lessons)}});
    }
    co_return std::move(*created);
}

} // namespace

LearningStore::LearningStore(QObject *parent) : ScreenViewModel(parent) {}

LearningStore::LearningStore(AppSession *session, QObject *parent) : ScreenViewModel(parent) {
    setSession(session);
}

LearningStore::~LearningStore() = default;

void LearningStore::setPath(std::optional<LearningPathView> path) {
    if (path)
        setError(std::nullopt); // the path that failed to load is there now
    if (m_path == path)
        return;
    m_path = std::move(path);
    Q_EMIT pathChanged();
}

QCoro::Task<> LearningStore::createFromChapter(QString chapterCode) {
    return create(std::nullopt, std::move(chapterCode));
}

QCoro::Task<> LearningStore::createFromTopic(TopicCandidate candidate) {
    const QString chapterCode = candidate.chapterCode;
    return create(std::move(candidate), chapterCode);
}

QCoro::Task<> LearningStore::create(std::optional<TopicCandidate> candidate, QString chapterCode) {
    AppSession *session = this->session();
    if (!session)
        co_return;
    setMessage(std::nullopt);
    co_await awaitWrite(
        createPath(session, std::move(candidate), std::move(chapterCode)),
        [this](const LearningPathView &created) {
            // The learner's newest choice: it outranks every fetch begun before it arrived.
            dropAppearance();
            setPath(created);
        },
        lcLearning, "path not created:");
}

QCoro::Task<> LearningStore::loadLastPath() {
    AppSession *session = this->session();
    if (!session)
        co_return;
    // Signed in with no path remembered (as after signing out and in again), the service is asked which
    // path is under way before the picker is offered: picking again would start the path over.
    if (!session->lastPathId() && !session->isLoggedIn())
        co_return;
    const auto show = [this, session = QPointer<AppSession>(session)](std::optional<LastPath> last) {
        if (!last)
            return;
        if (last->view) {
            setPath(std::move(last->view));
            return;
        }
        // The server no longer has the path: start over at the chapter picker, now and on the next launch.
        // Only this load's own id is forgotten; a path remembered since (another screen may have created
        // one) stays.
        setPath(std::nullopt);
        if (session && session->lastPathId() == last->pathId)
            session->setLastPathId(std::nullopt);
    };
    // Behind a path on show a failure is only logged: the path stays and the next appearance tries again.
    co_await awaitLoad(renewAppearance(), fetchLastPath(session), show, lcLearning,
                       "last path not loaded:", m_path ? FailurePlace::Silent : FailurePlace::InPlace);
}

void LearningStore::reload() {
    auto task = loadLastPath();
}

QCoro::Task<> LearningStore::refresh() {
    AppSession *session = this->session();
    if (!session)
        co_return;
    const std::optional<qint64> pathId = m_path ? std::optional(m_path->pathId) : session->lastPathId();
    if (pathId)
        co_await fetch(*pathId);
}

QCoro::Task<> LearningStore::fetch(qint64 pathId) {
    AppSession *session = this->session();
    if (!session)
        co_return;
    co_await awaitLoad(
        renewAppearance(), m_client.fetchPath(pathId, *session),
        [this](LearningPathView path) { setPath(std::move(path)); }, lcLearning,
        "path not fetched:", FailurePlace::Alert);
}

QCoro::Task<bool> LearningStore::completeItem(qint64 pathId, qint64 itemId) {
    AppSession *session = this->session();
    if (!session)
        co_return false;
    const Appearance self = appearance();
    const Settled<CompleteResult> recorded = co_await awaitWrite(
        m_client.completeItem(pathId, itemId, *session), [](const CompleteResult &) {}, lcLearning,
        "lesson not completed:");
    // The server unlocks what follows; only its new copy of the path shows that. A path other than the one
    // on show has nothing here to bring up to date.
    if (recorded && self.alive() && m_path && m_path->pathId == pathId)
        co_await fetch(pathId);
    co_return bool(recorded);
}
