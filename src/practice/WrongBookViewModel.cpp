#include "WrongBookViewModel.h"

#include "ErrorText.h"
#include "PracticeLogging.h"
#include "WrongBookAPIClient.h"

QString WrongItemRow::title() const {
    if (item.question && item.question->stem && item.question->stem->text)
        return *item.question->stem->text;
    return item.kpName;
}

WrongBookViewModel::WrongBookViewModel(QObject *parent)
    : WrongBookViewModel(
          [](QString state, AppSession &session) {
              return WrongBookAPIClient().listWrongItems(std::move(state), false, session);
          },
          [](qint64 id, AppSession &session) { return WrongBookAPIClient().deleteWrongItem(id, session); },
          parent) {}

WrongBookViewModel::WrongBookViewModel(List list, Delete remove, QObject *parent)
    : ScreenViewModel(parent), m_list(std::move(list)), m_delete(std::move(remove)),
      m_items(new ListModel<WrongItemRow>(this)) {
    connect(m_items, &ListModelBase::countChanged, this, &WrongBookViewModel::loadingChanged);
}

void WrongBookViewModel::setFilter(const QString &filter) {
    if (m_filter == filter)
        return;
    m_filter = filter;
    Q_EMIT filterChanged();
    load();
}

QString WrongBookViewModel::emptyText() const {
    // A list that did not load is not known to be empty: its failure is in the alert.
    if (loading() || m_items->rowCount() > 0 || !m_answered)
        return {};
    return m_filter == u"active" ? QStringLiteral("还没有错题。练习答错的题会自动进来。")
                                 : QStringLiteral("还没有已掌握的错题。");
}

void WrongBookViewModel::appear() {
    load();
}

void WrongBookViewModel::disappear() {
    dropAppearance(); // what is on its way is dropped
    setLoading(false);
}

void WrongBookViewModel::refresh() {
    load();
}

void WrongBookViewModel::load() {
    if (!session())
        return;
    m_deletedSinceLoad.clear();
    m_answered = false;
    auto task = runLoad(renewAppearance(), m_filter); // overtakes the load under way, if any
}

QCoro::Task<void> WrongBookViewModel::runLoad(Appearance appearance, QString state) {
    const bool refreshing = m_shownFilter == state;
    // Only `this` is captured: gcc 12 destroys a temporary of a co_await expression twice when it owns data.
    const bool loaded = co_await awaitLoad(
        appearance, m_list(std::move(state), *session()),
        [this](WrongBookList answer) {
            QList<WrongItemRow> rows;
            for (WrongItem &item : answer.items) {
                if (!m_deletedSinceLoad.contains(item.wrongItemId))
                    rows.append({std::move(item)});
            }
            m_answered = true;
            m_shownFilter = m_filter; // a newer filter would have dropped this load
            m_items->replaceAll(std::move(rows));
        },
        lcPractice, "wrong book not loaded:", refreshing ? FailurePlace::Alert : FailurePlace::InPlace);
    // Entries of the other filter under this one's failure would pass for its answer.
    if (!loaded && appearance.current() && hasError()) {
        m_shownFilter.reset();
        m_items->replaceAll({});
    }
}

void WrongBookViewModel::deleteRows(const QVariantList &rows) {
    QList<int> positions;
    for (const QVariant &row : rows)
        positions.append(row.toInt());
    std::sort(positions.begin(), positions.end());
    QList<qint64> ids;
    for (int position : positions) {
        if (position >= 0 && position < m_items->rowCount())
            ids.append(m_items->at(position).id());
    }
    if (!ids.isEmpty() && session())
        runDeletes(ids);
}

void WrongBookViewModel::requestDelete(int row) {
    if (row >= 0 && row < m_items->rowCount())
        setPendingDelete(m_items->at(row).id());
}

void WrongBookViewModel::confirmDelete() {
    const std::optional<qint64> id = m_pendingDelete;
    setPendingDelete(std::nullopt);
    if (id && m_items->find(*id) && session())
        runDeletes(QList<qint64>{*id});
}

void WrongBookViewModel::cancelDelete() {
    setPendingDelete(std::nullopt);
}

QString WrongBookViewModel::pendingDeleteText() const {
    const WrongItemRow *row = m_pendingDelete ? m_items->find(*m_pendingDelete) : nullptr;
    return row ? row->title() : QString();
}

void WrongBookViewModel::setPendingDelete(std::optional<qint64> id) {
    if (m_pendingDelete == id)
        return;
    m_pendingDelete = id;
    Q_EMIT pendingDeleteChanged();
}

// One after another, each shown as it ends. Not the base's write: that belongs to a view-model still there,
// and the deletions go on once the screen is gone.
QCoro::Task<void> WrongBookViewModel::runDeletes(QList<qint64> ids) {
    const Appearance screen = appearance();
    const QPointer<AppSession> session = this->session();
    const Delete remove = m_delete; // kept in this frame: the view-model may go while it deletes
    for (const qint64 id : ids) {
        if (!session)
            co_return;
        const Settled<void> deleted = co_await settle(remove(id, *session));
        if (!deleted)
            qCInfo(lcPractice) << "wrong item not deleted:" << failureSummary(deleted.failure());
        if (!screen.alive())
            continue; // the deletions go on; nobody shows them
        if (!deleted) {
            showFailure(deleted.failure()); // none for a request we cancelled ourselves
            continue;
        }
        m_deletedSinceLoad.insert(id);
        while (m_items->remove(id)) {
        }
    }
}

QVariant WrongBookViewModel::entry(int row) const {
    if (row < 0 || row >= m_items->rowCount())
        return {};
    return QVariant::fromValue(m_items->at(row).item);
}
