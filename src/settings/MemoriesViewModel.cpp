#include "MemoriesViewModel.h"

#include "AccountAPIClient.h"
#include "ErrorText.h"
#include "SettingsLogging.h"

#include <algorithm>

MemoryRow MemoryRow::from(const MemoryEntry &entry) {
    return {entry.id, entry.text, CompanionMemories::caption(entry)};
}

MemoriesViewModel::MemoriesViewModel(QObject *parent)
    : ScreenViewModel(parent), m_items(new ListModel<MemoryRow>(this)) {
    // The list's state includes the loading flag.
    connect(this, &ScreenViewModel::loadingChanged, this, &MemoriesViewModel::listStateChanged);
    connect(this, &ScreenViewModel::errorChanged, this, &MemoriesViewModel::listStateChanged);
}

MemoriesViewModel::~MemoriesViewModel() = default;

// --- the list

void MemoriesViewModel::load() {
    auto task = runLoad(); // runs on by itself; its outcome lands in the properties
}

void MemoriesViewModel::disappear() {
    dropAppearance();
}

QCoro::Task<> MemoriesViewModel::runLoad() {
    if (!session())
        co_return;
    // What is listed stays while the list is fetched again.
    co_await awaitLoad(
        appearance(), AccountAPIClient().fetchMemories(*session()),
        [this](MemoryList list) {
            m_loaded = true;
            setEntries(std::move(list.items));
        },
        lcSettings, "memories not loaded:", m_loaded ? FailurePlace::Alert : FailurePlace::InPlace);
}

void MemoriesViewModel::setEntries(QList<MemoryEntry> entries) {
    const ListState before = listState();
    QList<MemoryRow> rows;
    rows.reserve(entries.size());
    for (const MemoryEntry &entry : std::as_const(entries))
        rows.append(MemoryRow::from(entry));
    m_entries = std::move(entries);
    m_items->replaceAll(std::move(rows)); // signals only the rows that came, went or changed
    if (listState() != before)
        Q_EMIT listStateChanged();
}

// --- deleting

void MemoriesViewModel::deleteRows(const QList<int> &rows) {
    QList<int> positions = rows;
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    QList<MemoryEntry> chosen;
    for (const int row : std::as_const(positions)) {
        if (row >= 0 && row < m_entries.size())
            chosen.append(m_entries.at(row));
    }
    if (chosen.isEmpty())
        return;
    auto task = runDelete(std::move(chosen)); // runs to its end, whether the page stays or not
}

QCoro::Task<> MemoriesViewModel::runDelete(QList<MemoryEntry> entries) {
    const Appearance screen = appearance();
    const QPointer<AppSession> session = this->session();
    for (const MemoryEntry &entry : std::as_const(entries)) {
        const std::optional<QString> path = AccountAPIClient::memoryPath(entry.id);
        if (!path) {
            qCWarning(lcSettings) << "memory with an id that names no single memory not deleted";
            if (screen.alive())
                setMessage(refusedText);
            continue;
        }
        if (!session)
            co_return; // signed out meanwhile: there is no one to delete for
        // Built when its turn comes, with the token the session holds by then. Not the base's write: that
        // belongs to a view-model still there, and the rest is deleted after the page is gone too.
        const Settled<void> deleted = co_await settle(AccountAPIClient().deleteMemory(*path, *session));
        if (!deleted)
            qCInfo(lcSettings) << "memory not deleted:" << failureSummary(deleted.failure());
        if (!screen.alive())
            continue; // the page is gone: the rest is still deleted, with nothing to show
        if (deleted)
            removeEntries(entry.id);
        else
            showFailure(deleted.failure()); // none for a request we cancelled ourselves
    }
}

void MemoriesViewModel::removeEntries(const QString &id) {
    QList<MemoryEntry> kept = m_entries;
    kept.removeIf([&id](const MemoryEntry &entry) { return entry.id == id; });
    if (kept.size() != m_entries.size())
        setEntries(std::move(kept));
}

void MemoriesViewModel::requestDelete(int row) {
    if (row >= 0 && row < m_entries.size())
        setPendingDelete(m_entries.at(row));
}

void MemoriesViewModel::confirmDelete() {
    const std::optional<MemoryEntry> entry = m_pendingDelete;
    setPendingDelete(std::nullopt);
    if (!entry || !m_entries.contains(*entry))
        return;
    auto task = runDelete(QList<MemoryEntry>{*entry}); // runs to its end, whether the page stays or not
}

void MemoriesViewModel::cancelDelete() {
    setPendingDelete(std::nullopt);
}

void MemoriesViewModel::requestClear() {
    if (canClear())
        setConfirmClear(true);
}

void MemoriesViewModel::confirmClearAll() {
    setConfirmClear(false);
    auto task = runClearAll(); // runs to its end, whether the page stays or not
}

void MemoriesViewModel::cancelClear() {
    setConfirmClear(false);
}

QCoro::Task<> MemoriesViewModel::runClearAll() {
    if (!session())
        co_return;
    // No reload follows: the empty row shows at once.
    QCoro::Task<> request = AccountAPIClient().clearMemories(*session());
    co_await awaitWrite(
        std::move(request), [this] { setEntries({}); }, lcSettings, "memories not cleared:");
}

// --- page state

void MemoriesViewModel::setPendingDelete(std::optional<MemoryEntry> entry) {
    if (m_pendingDelete == entry)
        return;
    m_pendingDelete = std::move(entry);
    Q_EMIT pendingDeleteChanged();
}

void MemoriesViewModel::setConfirmClear(bool confirm) {
    if (m_confirmClear == confirm)
        return;
    m_confirmClear = confirm;
    Q_EMIT confirmClearChanged();
}
