/*
 * Creates the tab's learning store on first need and derives the tab's face and toolbar-menu
 * visibility from the store's state and the choosing flag. Each store signal that can change the
 * face leads to recompute, which emits only for values that actually changed. Store errors and
 * messages are copied into the screen's own error and alert. The run coroutines make the store
 * before handing work to it, except refresh.
 */
#include "LearningHomeViewModel.h"

#include "AppSession.h"
#include "LearningStore.h"

LearningHomeViewModel::LearningHomeViewModel(QObject *parent) : ScreenViewModel(parent) {}

LearningHomeViewModel::~LearningHomeViewModel() = default;

// Before the first appearance there is no store; ensureStore later passes it the session current
// at that time.
void LearningHomeViewModel::sessionReplaced() {
    if (m_store)
        m_store->setSession(this->session());
}

LearningHomeViewModel::Face LearningHomeViewModel::face() const {
    return m_face;
}

bool LearningHomeViewModel::menuVisible() const {
    return m_menuVisible;
}

void LearningHomeViewModel::messageDismissed() {
    if (m_store)
        m_store->dismissMessage();
}

void LearningHomeViewModel::ensureStore() {
    if (m_store)
        return;
    m_store = new LearningStore(session(), this);
    connect(m_store, &LearningStore::pathChanged, this, &LearningHomeViewModel::recompute);
    connect(m_store, &LearningStore::loadingChanged, this, &LearningHomeViewModel::recompute);
    connect(m_store, &LearningStore::busyChanged, this, &LearningHomeViewModel::recompute);
    connect(m_store, &LearningStore::messageChanged, this, [this] {
        // Only a message the store marks as alert-visible reaches the screen's alert; otherwise
        // the screen's message is cleared.
        setMessage(m_store->alertVisible() ? std::optional(m_store->message()) : std::nullopt);
    });
    // The face depends on hasError, so a changed error must recompute as well as being copied.
    connect(m_store, &LearningStore::errorChanged, this, [this] {
        setError(m_store->hasError() ? std::optional(m_store->error()) : std::nullopt);
        recompute();
    });
    Q_EMIT storeChanged();
    recompute();
}

void LearningHomeViewModel::recompute() {
    Face face = None;
    if (m_store) {
        // Order matters: loading with a path on show still yields PathList, so a reload behind a
        // path is silent, while loading with no path yields Loading even when an error is set.
        if ((m_store->loading() || m_store->busy()) && !m_store->hasPath())
            face = Loading;
        else if (m_store->hasPath() && !m_choosing)
            face = PathList;
        else if (!m_store->hasPath() && m_store->hasError())
            face = Failure;
        else
            face = Picker;
    }
    const bool menu = m_store && m_store->hasPath();
    if (face != m_face) {
        m_face = face;
        Q_EMIT faceChanged();
    }
    if (menu != m_menuVisible) {
        m_menuVisible = menu;
        Q_EMIT menuChanged();
    }
}

void LearningHomeViewModel::setChoosing(bool choosing) {
    if (m_choosing == choosing)
        return;
    m_choosing = choosing;
    Q_EMIT choosingChanged();
    recompute();
}

void LearningHomeViewModel::appear() {
    auto task = runAppear();
}

void LearningHomeViewModel::pickChapter(const QString &code) {
    auto task = runPickChapter(code);
}

void LearningHomeViewModel::pickTopic(const QVariant &candidate) {
    // A variant that does not hold a TopicCandidate is ignored and leaves the choosing flag as it
    // is.
    if (!candidate.canConvert<TopicCandidate>())
        return;
    auto task = runPickTopic(candidate.value<TopicCandidate>());
}

void LearningHomeViewModel::toggleChoosing() {
    setChoosing(!m_choosing);
}

void LearningHomeViewModel::refresh() {
    auto task = runRefresh();
}

void LearningHomeViewModel::reload() {
    if (m_store)
        m_store->reload();
}

QCoro::Task<> LearningHomeViewModel::runAppear() {
    ensureStore();
    QPointer<LearningStore> store = m_store;
    co_await store->loadLastPath();
}

QCoro::Task<> LearningHomeViewModel::runPickChapter(QString code) {
    ensureStore();
    // Leaving the picker first lets the loading face or the new path show while creation runs.
    setChoosing(false);
    QPointer<LearningStore> store = m_store;
    co_await store->createFromChapter(std::move(code));
}

QCoro::Task<> LearningHomeViewModel::runPickTopic(TopicCandidate candidate) {
    ensureStore();
    setChoosing(false);
    QPointer<LearningStore> store = m_store;
    co_await store->createFromTopic(std::move(candidate));
}

QCoro::Task<> LearningHomeViewModel::runRefresh() {
    // A refresh before the tab has ever appeared has no store to work on and does nothing.
    if (!m_store)
        co_return;
    QPointer<LearningStore> store = m_store;
    co_await store->refresh();
}
