#pragma once

#include "ListModel.h"
#include "WrongBookModels.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <QCoro/QCoroTask>

#include "ScreenViewModel.h"

// One entry of the wrong book as its row shows it: the question's text (else the knowledge point), the
// knowledge point, "今天该复习" when due, and the streak.
class WrongItemRow {
    Q_GADGET
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString kpName READ kpName)
    Q_PROPERTY(bool due READ due)
    Q_PROPERTY(QString streakText READ streakText)

public:
    WrongItem item;

    qint64 id() const { return item.wrongItemId; }
    QString title() const;
    QString kpName() const { return item.kpName; }
    bool due() const { return item.due; }
    QString streakText() const { return QStringLiteral("连对 ") + QString::number(item.correctStreak); }
    bool operator==(const WrongItemRow &) const = default;
};

// The wrong-question book: the learner's entries under review ("active") or mastered, loaded whenever the
// screen shows, the filter changes or the learner refreshes; entries are deleted on the server one after
// another. Only the newest load writes the list, its failure and `loading`: a load overtaken by another, or
// dropped because the screen went away, ends silently; and an entry deleted while a load was on its way does
// not come back with that load's answer. A load that fails while the list shows no answer of its filter yet
// shows the failure in place of the list (`error`, with "重新加载"), the rows of the other filter gone; a
// failed reload of the same filter keeps its rows and says so in the alert.
class WrongBookViewModel : public ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(ListModelBase *items READ itemList CONSTANT)
    Q_PROPERTY(bool showsSpinner READ showsSpinner NOTIFY loadingChanged)
    // The notice of an empty list; empty while loading or when there are rows.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY loadingChanged)
    // A row's delete control asks first: the question stays open while this is true.
    Q_PROPERTY(bool confirmingDelete READ confirmingDelete NOTIFY pendingDeleteChanged)
    // The text of the entry the question is about, so the learner sees which one goes.
    Q_PROPERTY(QString pendingDeleteText READ pendingDeleteText NOTIFY pendingDeleteChanged)

public:
    using List = std::function<QCoro::Task<WrongBookList>(QString state, AppSession &session)>;
    using Delete = std::function<QCoro::Task<>(qint64 wrongItemId, AppSession &session)>;

    explicit WrongBookViewModel(QObject *parent = nullptr);
    WrongBookViewModel(List list, Delete remove, QObject *parent = nullptr);

    QString filter() const { return m_filter; }
    // "active" or "mastered"; a change loads the list of the new filter.
    void setFilter(const QString &filter);
    ListModelBase *itemList() const { return m_items; }
    const ListModel<WrongItemRow> &items() const { return *m_items; }
    bool showsSpinner() const { return loading() && m_items->rowCount() == 0; }
    QString emptyText() const;

    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    Q_INVOKABLE void refresh();
    void reload() override { load(); }
    // Deletes the entries at these rows on the server, one after another; each leaves the list once deleted.
    Q_INVOKABLE void deleteRows(const QVariantList &rows);
    // A row's delete control (or its menu's "删除") only asks: nothing is deleted until the learner confirms,
    // so a slip of the mouse loses no entry. The question is about that entry, wherever a reload moves it;
    // confirming deletes it (nothing when it has left the list meanwhile), cancelling or closing keeps it.
    Q_INVOKABLE void requestDelete(int row);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();
    bool confirmingDelete() const { return m_pendingDelete.has_value(); }
    QString pendingDeleteText() const;
    // The entry at `row`, for its page.
    Q_INVOKABLE QVariant entry(int row) const;

Q_SIGNALS:
    void filterChanged();
    void pendingDeleteChanged();

private:
    QCoro::Task<void> runLoad(Appearance appearance, QString state);
    QCoro::Task<void> runDeletes(QList<qint64> ids);
    void load();
    void setPendingDelete(std::optional<qint64> id);

    List m_list;
    Delete m_delete;
    QString m_filter = QStringLiteral("active");
    ListModel<WrongItemRow> *m_items;
    bool m_answered = false;               // the rows shown are the newest load's answer
    std::optional<QString> m_shownFilter;  // the filter whose answer the rows are
    QSet<qint64> m_deletedSinceLoad;       // deleted while the newest load was on its way
    std::optional<qint64> m_pendingDelete; // the entry the open question is about
};
