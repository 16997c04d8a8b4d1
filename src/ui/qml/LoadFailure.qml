import QtQuick
import Quorvel.Ui

// A load that failed, shown where its content would be: what went wrong and "重新加载" (`retry`). Every
// screen shows its failed load this one way, never as its empty state, which would tell the learner there
// is nothing. Bind `message` to the view-model's `error`, `visible` to its `hasError`, and `retry` to its
// `reload()`. `compact` leaves out the symbol and the title, for a card within a page.
EmptyState {
    id: root

    property bool compact: false
    signal retry()

    symbol: !compact ? "wifi.exclamationmark" : ""
    title: !compact ? "加载失败" : ""
    actionText: "重新加载"
    onActionTriggered: root.retry()
}
