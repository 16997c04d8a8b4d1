/*
 * Mirrors the store's path into the page. setStore connects to the store's pathChanged,
 * followStore copies the path in through setPath, and setPath rebuilds the node rows only when the
 * path differs. The counts and the progress text are worked out from the held path on each read.
 * Pull-to-refresh runs runRefresh, which counts overlapping fetches so that `refreshing` ends only
 * with the last one.
 */
#include "LearningPathListViewModel.h"

#include "LearningStore.h"

#include <algorithm>

LearningPathListViewModel::LearningPathListViewModel(QObject *parent)
    : ScreenViewModel(parent), m_rows(new ListModel<PathNodeRow>(this)) {}

LearningPathListViewModel::~LearningPathListViewModel() = default;

void LearningPathListViewModel::setStore(LearningStore *store) {
    if (m_store == store)
        return;
    // Cuts the old store's signal first, so a replaced store's later path changes no longer reach
    // this page.
    QObject::disconnect(m_storeConnection);
    m_store = store;
    if (store)
        m_storeConnection =
            connect(store, &LearningStore::pathChanged, this, &LearningPathListViewModel::followStore);
    Q_EMIT storeChanged();
    // Runs even when the connection was just made, so a new store's current path shows at once and
    // a null store clears it.
    followStore();
}

void LearningPathListViewModel::followStore() {
    setPath(m_store ? m_store->path() : std::nullopt);
}

void LearningPathListViewModel::setPath(const std::optional<LearningPathView> &path) {
    // An equal path leaves the rows and pathChanged alone, so a refetch that changed nothing emits
    // nothing.
    if (m_path == path)
        return;
    m_path = path;
    updateRows();
    Q_EMIT pathChanged();
}

int LearningPathListViewModel::completedCount() const {
    if (!m_path)
        return 0;
    return int(std::count_if(m_path->items.begin(), m_path->items.end(), [](const LearningItemView &item) {
        return item.state == LessonState::completed;
    }));
}

QString LearningPathListViewModel::progressLine() const {
    return QStringLiteral("已完成 ") + QString::number(completedCount()) + QStringLiteral(" / ") +
           QString::number(lessonCount()) + QStringLiteral(" 课 · 当前第 ") +
           QString::number(m_path ? m_path->unlockedOrder : 0) + QStringLiteral(" 课");
}

double LearningPathListViewModel::progressFraction() const {
    const int total = lessonCount();
    // Example: 3 completed of 8 lessons gives 0.375; a path without lessons gives 0 instead of
    // dividing by zero.
    return total > 0 ? double(completedCount()) / double(total) : 0.0;
}

void LearningPathListViewModel::updateRows() {
    QList<PathNodeRow> rows;
    if (m_path) {
        const QList<LearningItemView> &items = m_path->items;
        rows.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const LearningItemView &item = items[i];
            // Example: with unlockedOrder 3 and lesson 3 already completed, no node is marked
            // current.
            const bool isCurrent =
                item.listOrder == m_path->unlockedOrder && item.state != LessonState::completed;
            rows.append(PathNodeRow(item, isCurrent, i == items.size() - 1, m_path->pathId));
        }
    }
    m_rows->replaceAll(std::move(rows));
}

void LearningPathListViewModel::setRefreshing(bool refreshing) {
    if (m_refreshing == refreshing)
        return;
    m_refreshing = refreshing;
    Q_EMIT refreshingChanged();
}

void LearningPathListViewModel::refresh() {
    auto task = runRefresh(); // runs on by itself; the store takes the outcome
}

QCoro::Task<> LearningPathListViewModel::runRefresh() {
    if (!m_store)
        co_return;
    // Taken before awaiting, so the check afterwards concerns the appearance this refresh began
    // under.
    const Appearance page = appearance();
    // Two overlapping pulls go 0 → 1 → 2; the first to end brings the count back to 1 and keeps
    // `refreshing` on, and only the last turns it off.
    ++m_refreshes;
    setRefreshing(true);
    co_await m_store->refresh();
    // Once that appearance is no longer alive, the count and the flag are left as they are.
    if (!page.alive())
        co_return;
    if (--m_refreshes == 0)
        setRefreshing(false);
}
