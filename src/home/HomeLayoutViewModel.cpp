/*
 * Lays the store's grid cards out in rows for the page. Any change to the grid, or any change in
 * column count caused by the grid's width, rebuilds the whole row list from the cards' spans. The
 * store is a member and lives exactly as long as this object. The session passes straight through
 * to the store, and appearing or disappearing starts a load or drops the loads under way.
 */
#include "HomeLayoutViewModel.h"

#include "HomeCards.h"

HomeLayoutViewModel::HomeLayoutViewModel(QObject *parent) : QObject(parent) {
    // The session property belongs to the store, so its notification is the store's signal passed
    // on.
    connect(&m_store, &HomeLayoutStore::sessionChanged, this, &HomeLayoutViewModel::sessionChanged);
    QAbstractItemModel *grid = m_store.grid();
    // Inserts, removals, moves, edits and resets of the grid all lead to a full re-placement;
    // nothing is patched row by row.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(grid, signal, this, &HomeLayoutViewModel::placeRows);
    connect(grid, &QAbstractItemModel::rowsMoved, this, &HomeLayoutViewModel::placeRows);
    connect(grid, &QAbstractItemModel::dataChanged, this, &HomeLayoutViewModel::placeRows);
    connect(grid, &QAbstractItemModel::modelReset, this, &HomeLayoutViewModel::placeRows);
}

void HomeLayoutViewModel::setGridWidth(double width) {
    if (qFuzzyCompare(m_gridWidth, width))
        return;
    m_gridWidth = width;
    const int columns = HomeCards::columnCount(width);
    const bool changed = columns != m_columns;
    m_columns = columns;
    // Emitted on every real width change, because gridWidth shares this notification. The rows are
    // rebuilt only when the column count moves: a new width that still gives the same count leaves
    // them alone.
    emit columnsChanged();
    if (changed)
        placeRows();
}

void HomeLayoutViewModel::placeRows() {
    const QList<HomeCardRow> &cards = m_store.grid()->rows();
    QList<int> spans;
    spans.reserve(cards.size());
    for (const HomeCardRow &card : cards)
        spans.append(card.span);
    QList<HomeGridRow> rows;
    // Each placed row lists cells holding the card's index into `cards`, its starting column and
    // its cell count.
    for (const QList<HomeCards::GridCell> &placed : HomeCards::placeRows(spans, m_columns)) {
        HomeGridRow row;
        QStringList ids;
        for (const HomeCards::GridCell &cell : placed) {
            QVariantMap map = HomeCardListModel::toMap(cards[cell.card]);
            map.insert(QStringLiteral("column"), cell.column);
            map.insert(QStringLiteral("cells"), cell.cells);
            row.cells.append(map);
            ids.append(cards[cell.card].cardId);
        }
        // The row id is its card ids in order, joined by '|': cards "a" and "b" give "a|b". The
        // same cards in the same order therefore give the same id after a rebuild.
        row.rowId = ids.join(QLatin1Char('|'));
        rows.append(row);
    }
    m_rows.replaceAll(rows);
}

void HomeLayoutViewModel::setSession(AppSession *session) {
    m_store.setSession(session);
}

QVariantMap HomeLayoutViewModel::texts() {
    return {
        {QStringLiteral("brand"), QStringLiteral("岚帆伴")},
        {QStringLiteral("menu"), QStringLiteral("更多")},
        {QStringLiteral("edit"), QStringLiteral("编辑布局")},
        {QStringLiteral("restore"), QStringLiteral("恢复推荐布局")},
        {QStringLiteral("refresh"), QStringLiteral("刷新")},
        {QStringLiteral("editTitle"), QStringLiteral("编辑首页")},
        {QStringLiteral("cancel"), QStringLiteral("取消")},
        {QStringLiteral("save"), QStringLiteral("保存")},
        {QStringLiteral("loading"), QStringLiteral("加载首页…")},
        {QStringLiteral("fallbackNote"), QStringLiteral("配置暂不可用，已使用本地默认布局")},
        {QStringLiteral("editorNote"),
         QStringLiteral("拖动调整顺序；左滑隐藏；点尺寸在 M/L 间切换。保存后写入 layout-svc overrides。")},
        {QStringLiteral("shown"), QStringLiteral("显示中")},
        {QStringLiteral("hidden"), QStringLiteral("已隐藏")},
        {QStringLiteral("show"), QStringLiteral("显示")},
        {QStringLiteral("hide"), QStringLiteral("隐藏")},
        {QStringLiteral("move"), QStringLiteral("移动")},
        {QStringLiteral("moveHint"), QStringLiteral("按上下方向键移动")}};
}

void HomeLayoutViewModel::appear() {
    m_store.requestLoad();
}

void HomeLayoutViewModel::disappear() {
    m_store.dropLoads();
}
