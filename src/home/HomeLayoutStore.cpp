#include "HomeLayoutStore.h"

#include "ApiError.h"
#include "HomeLogging.h"

#include <algorithm>
#include <memory>
#include <tuple>

namespace {

QList<HomeCardRow> rowsOf(const QList<HomeGridCard> &cards) {
    QList<HomeCardRow> rows;
    rows.reserve(cards.size());
    for (const HomeGridCard &card : cards)
        rows.append(HomeCardRow::from(card));
    return rows;
}

QMap<QString, QString> sizesOf(const QList<HomeGridCard> &cards) {
    // A grid that repeats an id keeps the later card's size, as a save does.
    QMap<QString, QString> sizes;
    for (const HomeGridCard &card : cards)
        sizes.insert(card.id, card.size);
    return sizes;
}

} // namespace

HomeLayoutStore::HomeLayoutStore(QObject *parent) : ScreenViewModel(parent) {
    // A layout that failed to load is the built-in one, in place as the load ends.
    connect(this, &ScreenViewModel::errorChanged, this, [this] {
        if (hasError())
            showFallback();
    });
}

HomeLayoutStore::~HomeLayoutStore() = default;

QString HomeLayoutStore::greeting() const {
    return hasCompanion() ? HomeCards::greeting(m_layout->layoutSlots.companion->props) : QString();
}

QCoro::Task<> HomeLayoutStore::load() {
    AppSession *session = this->session();
    if (!session)
        co_return;
    // The newest load: those under way no longer write, nor do they once the page went off screen or a save
    // or restore showed a layout. A load cancelled below HTTP leaves no failure: nothing was learned about
    // the server's layout.
    co_await awaitLoad(
        renewAppearance(), m_client.fetchHomeLayout(*session),
        [this](HomeLayoutResponse answer) { showServerLayout(std::move(answer.layout)); }, lcHome,
        "home layout not loaded:", FailurePlace::InPlace);
}

QCoro::Task<> HomeLayoutStore::save() {
    AppSession *session = this->session();
    if (!m_layout || !session)
        co_return;
    if (m_usedFallback) {
        // The built-in cards are no one's overrides: writing them would replace the learner's own layout.
        setMessage(offlineEditMessage);
        co_return;
    }
    const qint64 revision = m_layout->revision;

    QStringList order;
    QStringList hidden;
    QMap<QString, QString> sizes;
    for (const HomeGridCard &card : std::as_const(m_draftVisible)) {
        order.append(card.id);
        if (card.size == QLatin1String("L") || card.size == QLatin1String("M") ||
            card.size == QLatin1String("S"))
            sizes.insert(card.id, card.size);
    }
    for (const HomeGridCard &card : std::as_const(m_draftHidden))
        hidden.append(card.id);

    const Appearance self = appearance();
    // "保存" stays held until the save has ended, a conflict's reload included: a second press would send the
    // stale revision again.
    const BusyHold held = holdBusy();
    const Settled<HomeLayoutResponse> saved = co_await awaitWrite(
        m_client.putHomeLayoutOverrides(revision, order, hidden, sizes, *session),
        [this](const HomeLayoutResponse &answer) { showWritten(answer.layout); }, lcHome,
        "home layout not saved:");
    // A 409: someone else changed the layout first.
    const std::optional<ApiError> failure = apiFailure(saved.failure());
    if (!failure || failure->status() != 409 || !self.alive())
        co_return;
    // After why (the alert), what the server has now.
    co_await load();
    if (self.alive())
        setEditing(false);
}

QCoro::Task<> HomeLayoutStore::restoreRecommended() {
    AppSession *session = this->session();
    if (!m_layout || m_usedFallback) {
        setMessage(offlineRestoreMessage);
        co_return;
    }
    if (!session)
        co_return;
    co_await awaitWrite(
        m_client.putHomeLayoutOverrides(m_layout->revision, {}, {}, {}, *session),
        [this](const HomeLayoutResponse &answer) { showWritten(answer.layout); }, lcHome,
        "home layout not restored:");
}

void HomeLayoutStore::requestLoad() {
    load();
}

void HomeLayoutStore::requestSave() {
    save();
}

void HomeLayoutStore::requestRestore() {
    restoreRecommended();
}

void HomeLayoutStore::dropLoads() {
    dropAppearance();
}

void HomeLayoutStore::beginEditing() {
    if (m_layout && !m_usedFallback)
        setEditing(true);
    else
        setMessage(offlineEditMessage);
}

void HomeLayoutStore::cancelEditing() {
    setEditing(false);
    if (!m_layout)
        return;
    m_draftSizes = sizesOf(m_layout->layoutSlots.grid);
    setDrafts(m_layout->layoutSlots.grid, m_baselineHidden);
}

void HomeLayoutStore::toggleSize(const QString &cardId) {
    const auto card = std::find_if(m_draftVisible.begin(), m_draftVisible.end(),
                                   [&](const HomeGridCard &c) { return c.id == cardId; });
    if (card == m_draftVisible.end())
        return;
    card->size = card->size == QLatin1String("L") ? QStringLiteral("M") : QStringLiteral("L");
    m_draftSizes.insert(cardId, card->size);
    m_visibleModel.replaceAll(rowsOf(m_draftVisible));
}

void HomeLayoutStore::moveCards(const QList<int> &offsets, int destination) {
    QList<int> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.isEmpty() || sorted.front() < 0 || sorted.back() >= m_draftVisible.size())
        return;
    destination = std::clamp<int>(destination, 0, int(m_draftVisible.size()));

    QList<HomeGridCard> moving;
    QList<HomeGridCard> rest;
    int insertAt = 0;
    for (int i = 0; i < m_draftVisible.size(); ++i) {
        if (sorted.contains(i)) {
            moving.append(m_draftVisible[i]);
        } else {
            rest.append(m_draftVisible[i]);
            if (i < destination)
                ++insertAt;
        }
    }
    for (qsizetype i = 0; i < moving.size(); ++i)
        rest.insert(insertAt + i, moving[i]);
    setDrafts(rest, m_draftHidden);
}

bool HomeLayoutStore::moveCardBy(int offset, int steps) {
    if (offset < 0 || offset >= m_draftVisible.size())
        return false;
    const int to = int(std::clamp<qint64>(qint64(offset) + steps, 0, m_draftVisible.size() - 1));
    if (to == offset)
        return false;
    // moveCards puts the card before the one at its destination: below itself, that is one further on.
    moveCards({offset}, to > offset ? to + 1 : to);
    return true;
}

void HomeLayoutStore::hideCards(const QList<int> &offsets) {
    QList<int> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.isEmpty() || sorted.front() < 0 || sorted.back() >= m_draftVisible.size())
        return;
    QList<HomeGridCard> visible;
    QList<HomeGridCard> hidden = m_draftHidden;
    for (int i = 0; i < m_draftVisible.size(); ++i)
        (sorted.contains(i) ? hidden : visible).append(m_draftVisible[i]);
    setDrafts(visible, hidden);
}

void HomeLayoutStore::unhideCard(const QString &cardId) {
    const auto card = std::find_if(m_draftHidden.cbegin(), m_draftHidden.cend(),
                                   [&](const HomeGridCard &c) { return c.id == cardId; });
    if (card == m_draftHidden.cend())
        return;
    QList<HomeGridCard> visible = m_draftVisible;
    visible.append(*card);
    QList<HomeGridCard> hidden = m_draftHidden;
    hidden.remove(card - m_draftHidden.cbegin());
    setDrafts(visible, hidden);
}

void HomeLayoutStore::showServerLayout(HomeLayoutDocument layout) {
    setLayout(std::move(layout));
    setUsedFallback(false);
    setError(std::nullopt);
    m_failureTold = false;
    setMessage(std::nullopt);
    resetDrafts();
}

void HomeLayoutStore::showWritten(const HomeLayoutDocument &layout) {
    dropAppearance(); // loads begun before the write no longer show what was there before it
    showServerLayout(layout);
    setEditing(false);
}

void HomeLayoutStore::showFallback() {
    setLayout(fallbackHomeLayout());
    setUsedFallback(true);
    if (!m_failureTold)
        setMessage(fallbackMessage);
    m_failureTold = true;
    // The fallback's cards with no sizes: nothing of it may be written back.
    m_draftSizes.clear();
    setDrafts(m_layout->layoutSlots.grid, {});
}

void HomeLayoutStore::setLayout(std::optional<HomeLayoutDocument> layout) {
    const auto shown = [this] { return std::tuple(hasLayout(), hasCompanion(), greeting()); };
    const auto before = shown();
    m_layout = std::move(layout);
    m_grid.replaceAll(m_layout ? rowsOf(m_layout->layoutSlots.grid) : QList<HomeCardRow>());
    if (shown() != before)
        emit layoutChanged();
}

void HomeLayoutStore::resetDrafts() {
    m_draftSizes = sizesOf(m_layout->layoutSlots.grid);
    m_baselineHidden.clear();
    setDrafts(m_layout->layoutSlots.grid, {});
}

void HomeLayoutStore::setDrafts(QList<HomeGridCard> visible, QList<HomeGridCard> hidden) {
    m_draftVisible = std::move(visible);
    m_draftHidden = std::move(hidden);
    m_visibleModel.replaceAll(rowsOf(m_draftVisible));
    m_hiddenModel.replaceAll(rowsOf(m_draftHidden));
}

void HomeLayoutStore::setUsedFallback(bool used) {
    if (m_usedFallback == used)
        return;
    m_usedFallback = used;
    emit usedFallbackChanged();
}

void HomeLayoutStore::setEditing(bool editing) {
    if (m_editing == editing)
        return;
    m_editing = editing;
    emit editingChanged();
}
