#pragma once

#include "HomeCards.h"
#include "HomeLayoutAPIClient.h"
#include "ListModel.h"
#include "ScreenViewModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

#include "AppSession.h"

using HomeCardListModel = ListModel<HomeCardRow>;

// The home page's state: the layout on show (the server's, or the built-in one when the server's cannot be
// had), and the layout editor's drafts (the visible cards in order with their sizes, the cards hidden in
// this editing session), written back as the learner's overrides or dropped for the recommended layout.
//
// Loads may overlap (each appearance, pull-to-refresh, the reload after a conflict). Only the most recently
// started load writes, and only if nothing has replaced the layout since it started: a load superseded by a
// newer one, dropped because the page went off screen, or overtaken by a successful save or restore changes
// nothing. Only a real failure of a load that may write (no connection, a failed status, a body that does
// not decode) falls back to the built-in layout; it is the store's `error` until a load succeeds. Its alert,
// "首页配置暂不可用", is told once per failure: loads that keep failing after it (the page shown again, a
// pull, "刷新" while the service is still down) keep the built-in layout without a word, as its note on the
// page still says why, until a load succeeds and a later failure is a new one.
//
// After every layout that comes from a server answer the drafts mirror its grid and both hidden lists are
// empty. Operations never throw: their failures are the store's alert (`message`). Main thread only;
// properties notify only when their value changes.
class HomeLayoutStore : public ScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasLayout READ hasLayout NOTIFY layoutChanged)
    Q_PROPERTY(bool hasCompanion READ hasCompanion NOTIFY layoutChanged)
    Q_PROPERTY(QString greeting READ greeting NOTIFY layoutChanged)
    // Typed as the list base QML knows (a template instance has no QML type of its own).
    Q_PROPERTY(ListModelBase *grid READ grid CONSTANT)
    Q_PROPERTY(ListModelBase *draftVisible READ draftVisibleModel CONSTANT)
    Q_PROPERTY(ListModelBase *draftHidden READ draftHiddenModel CONSTANT)
    Q_PROPERTY(bool usedFallback READ usedFallback NOTIFY usedFallbackChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY editingChanged)

public:
    explicit HomeLayoutStore(QObject *parent = nullptr);
    ~HomeLayoutStore() override;

    const std::optional<HomeLayoutDocument> &layout() const { return m_layout; }
    bool hasLayout() const { return m_layout.has_value(); }
    bool hasCompanion() const { return m_layout && m_layout->layoutSlots.companion; }
    QString greeting() const;
    HomeCardListModel *grid() { return &m_grid; }
    HomeCardListModel *draftVisibleModel() { return &m_visibleModel; }
    HomeCardListModel *draftHiddenModel() { return &m_hiddenModel; }

    bool usedFallback() const { return m_usedFallback; }
    bool editing() const { return m_editing; }

    const QList<HomeGridCard> &draftVisible() const { return m_draftVisible; }
    const QList<HomeGridCard> &draftHidden() const { return m_draftHidden; }
    const QMap<QString, QString> &draftSizes() const { return m_draftSizes; }

    // Fetches the layout. A failure shows the built-in layout with "首页配置暂不可用"; a load that runs
    // while editing replaces the drafts.
    QCoro::Task<> load();
    // Writes the drafts as the learner's overrides with the revision on show (`busy` meanwhile). A conflict
    // (409) shows the server's message and loads again; any other failure keeps the editor and its drafts.
    QCoro::Task<> save();
    // Writes empty overrides: the recommended layout.
    QCoro::Task<> restoreRecommended();

    // The same three for QML, started and left to run.
    Q_INVOKABLE void requestLoad();
    Q_INVOKABLE void requestSave();
    Q_INVOKABLE void requestRestore();
    // The page went off screen: whatever loads are under way no longer write.
    Q_INVOKABLE void dropLoads();

    Q_INVOKABLE void beginEditing();
    Q_INVOKABLE void cancelEditing();

    // The editor's gestures, on the drafts only.
    // "L" becomes "M", every other size "L".
    Q_INVOKABLE void toggleSize(const QString &cardId);
    // The cards at `offsets` (in their order) go before the card that was at `destination`; the count puts
    // them at the end.
    Q_INVOKABLE void moveCards(const QList<int> &offsets, int destination);
    // The card at `offset` moves `steps` rows down (up when negative), as far as the list goes: what a drag
    // of its handle or a key on its row asks. False when it stays where it is.
    Q_INVOKABLE bool moveCardBy(int offset, int steps);
    // The cards at `offsets` go, in ascending order of offset, to the end of the hidden list.
    Q_INVOKABLE void hideCards(const QList<int> &offsets);
    // The first hidden card with that id goes to the end of the visible list.
    Q_INVOKABLE void unhideCard(const QString &cardId);

    static inline const QString fallbackMessage = QStringLiteral("首页配置暂不可用");
    static inline const QString offlineEditMessage = QStringLiteral("离线默认布局不能保存，请先恢复网络");
    static inline const QString offlineRestoreMessage = QStringLiteral("无法恢复：请先成功拉取服务端布局");

Q_SIGNALS:
    void layoutChanged();
    void usedFallbackChanged();
    void editingChanged();

private:
    // A layout from a server answer: shown, drafts reset, no longer the fallback, no message.
    void showServerLayout(HomeLayoutDocument layout);
    // A layout a save or restore answered: shown, the editor closed; loads begun before no longer write.
    void showWritten(const HomeLayoutDocument &layout);
    void showFallback();
    void setLayout(std::optional<HomeLayoutDocument> layout);
    void resetDrafts();
    void setDrafts(QList<HomeGridCard> visible, QList<HomeGridCard> hidden);
    void setUsedFallback(bool used);
    void setEditing(bool editing);

    HomeLayoutAPIClient m_client;
    std::optional<HomeLayoutDocument> m_layout;
    bool m_usedFallback = false;
    bool m_editing = false;
    // The fallback's text was told for the failure on show: a load failing again says nothing.
    bool m_failureTold = false;

    QList<HomeGridCard> m_draftVisible;
    QList<HomeGridCard> m_draftHidden;
    QMap<QString, QString> m_draftSizes;
    QList<HomeGridCard> m_baselineHidden;

    HomeCardListModel m_grid;
    HomeCardListModel m_visibleModel;
    HomeCardListModel m_hiddenModel;
};
