#pragma once

#include "AppSession.h"
#include "CompanionMemories.h"
#include "ListModel.h"
#include "ScreenViewModel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One memory as its row shows it. Two memories may share an id: the list keeps both rows.
struct MemoryRow {
    Q_GADGET
    Q_PROPERTY(QString memoryId MEMBER memoryId)
    Q_PROPERTY(QString content MEMBER content)
    Q_PROPERTY(QString caption MEMBER caption)

public:
    QString memoryId;
    QString content; // the remembered text, shown as plain text
    QString caption; // "学习目标 · 2026-03-01"

    static MemoryRow from(const MemoryEntry &entry);
    QString id() const { return memoryId; }
    friend bool operator==(const MemoryRow &, const MemoryRow &) = default;
};

// The companion's memories ("伙伴记忆"): what the companion keeps about the learner, loaded from the AI
// service each time the page comes on screen and by pull, deleted one by one (a swipe and the "删除" it
// reveals, or the row's delete control and the question it asks) or all at once after a confirmation.
//
// Every request goes to the AI base through the signed-in sender of the page's session (a 401 renews the
// token once). A row leaves the list only once the server confirmed its deletion; a failed one stays and the
// alert shows the latest failure. A memory whose id would not name one memory ("", ".", "..") is never
// sent: its row stays and the alert says "无法删除这条记忆".
//
// A load that fails before any list arrived shows its failure in place of the list (`error`, with
// "重新加载"), never "伙伴还没有记住任何内容"; a failed reload keeps the list and says so in the alert.
//
// A load belongs to the page being on screen: one begun before the page left writes nothing. Deletions and
// the clear-all run to their end even when the page is gone, with nothing left to show.
class MemoriesViewModel : public ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ListModelBase *items READ itemModel CONSTANT)
    Q_PROPERTY(bool showsSpinner READ showsSpinner NOTIFY listStateChanged)
    Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY listStateChanged)
    Q_PROPERTY(bool canClear READ canClear NOTIFY listStateChanged)
    Q_PROPERTY(bool confirmClear READ confirmClear NOTIFY confirmClearChanged)
    // A row's delete control asks first: the question stays open while this is true.
    Q_PROPERTY(bool confirmingDelete READ confirmingDelete NOTIFY pendingDeleteChanged)
    // The text of the memory the question is about, so the learner sees which one goes.
    Q_PROPERTY(QString pendingDeleteText READ pendingDeleteText NOTIFY pendingDeleteChanged)

public:
    explicit MemoriesViewModel(QObject *parent = nullptr);
    ~MemoriesViewModel() override;

    static inline const QString refusedText = QStringLiteral("无法删除这条记忆");

    ListModelBase *itemModel() const { return m_items; }
    const QList<MemoryEntry> &entries() const { return m_entries; }
    bool showsSpinner() const { return loading() && m_entries.isEmpty(); }
    bool showsEmpty() const { return !loading() && !hasError() && m_entries.isEmpty(); }
    bool canClear() const { return !m_entries.isEmpty(); }
    bool confirmClear() const { return m_confirmClear; }
    bool confirmingDelete() const { return m_pendingDelete.has_value(); }
    QString pendingDeleteText() const { return m_pendingDelete ? m_pendingDelete->text : QString(); }

    // The page came on screen, or the list was pulled: loads the list (again).
    Q_INVOKABLE void load();
    void reload() override { load(); }
    // The page left the screen: a load under way is dropped.
    Q_INVOKABLE void disappear();
    // A swipe or a delete control removed these rows: each is deleted on the server in ascending order, one
    // request at a time. Positions outside the list are passed over.
    Q_INVOKABLE void deleteRows(const QList<int> &rows);
    Q_INVOKABLE void deleteRow(int row) { deleteRows({row}); }
    // A row's delete control only asks: nothing is deleted until the learner confirms, so a slip of the
    // mouse loses no memory (a swipe is two steps already: its revealed "删除" deletes at once). The
    // question is about that memory, wherever a reload moves it; confirming deletes it (nothing when it has
    // left the list meanwhile), cancelling or closing keeps it.
    Q_INVOKABLE void requestDelete(int row);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();
    // "全部清空" in the bar asks; the dialog's "全部清空" clears, "取消" (or closing it) does nothing else.
    Q_INVOKABLE void requestClear();
    Q_INVOKABLE void confirmClearAll();
    Q_INVOKABLE void cancelClear();

    // The operations, for callers that wait for them (tests).
    QCoro::Task<> runLoad();
    QCoro::Task<> runDelete(QList<MemoryEntry> entries);
    QCoro::Task<> runClearAll();

Q_SIGNALS:
    void listStateChanged();
    void confirmClearChanged();
    void pendingDeleteChanged();

private:
    struct ListState {
        bool loading;
        bool empty;
        bool operator==(const ListState &) const = default;
    };
    ListState listState() const { return {loading(), m_entries.isEmpty()}; }
    void setEntries(QList<MemoryEntry> entries);
    void removeEntries(const QString &id);
    void setConfirmClear(bool confirm);
    void setPendingDelete(std::optional<MemoryEntry> entry);

    QList<MemoryEntry> m_entries;
    bool m_loaded = false; // a list arrived since the page was made
    ListModel<MemoryRow> *m_items;
    bool m_confirmClear = false;
    std::optional<MemoryEntry> m_pendingDelete; // the memory the open question is about
};
