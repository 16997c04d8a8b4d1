import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Quorvel.Core
import Quorvel.Ui
import Quorvel.Settings

// The companion's memories ("伙伴记忆"): a note on what is kept, then one row per memory (its text, then its
// kind and date), each deleted by a swipe and the "删除" it reveals, or by its delete control and "删除" in
// the question it asks; "全部清空" in the bar after a confirmation.
// A spinner while the first answer is out, an empty row when there is nothing. Loads each time it comes on
// screen and by pull, wheel or F5. Pushed on a StackView with {"session"}; popped by its back control.
Page {
    id: page

    property AppSession session
    readonly property alias viewModel: vm
    signal closeRequested()

    title: "伙伴记忆"

    MemoriesViewModel {
        id: vm
        session: page.session
    }

    property bool ready: false
    readonly property bool onScreen: ready && visible && Window.window !== null
                                     && (page.StackView.view === null || page.StackView.status === StackView.Active)
    onOnScreenChanged: onScreen ? vm.load() : vm.disappear()
    Component.onCompleted: Qt.callLater(() => { page.ready = true })

    function leave() {
        const view = page.StackView.view
        if (view && page.StackView.index > 0)
            view.pop(view.get(page.StackView.index - 1))
        else
            page.closeRequested()
    }

    background: Rectangle { color: Theme.groupedBackground }

    header: NavigationBar {
        title: page.title
        showsBack: page.StackView.view === null || page.StackView.index > 0
        onBackRequested: page.leave()
        trailing: [
            T.AbstractButton {
                id: clearButton

                objectName: "clearAllButton"
                visible: vm.canClear
                implicitWidth: clearLabel.implicitWidth + 16
                implicitHeight: 44
                Accessible.name: "全部清空"
                onClicked: vm.requestClear()

                HoverHandler { cursorShape: Qt.PointingHandCursor }

                contentItem: Text {
                    id: clearLabel

                    text: "全部清空"
                    textFormat: Text.PlainText
                    font.pixelSize: 17
                    color: Theme.legible(Theme.red, Theme.groupedBackground)
                    opacity: clearButton.down ? 0.5 : 1
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }

                FocusRing {}
            }
        ]
    }

    // A list view, so that a long list makes only the rows in sight.
    PlainListView {
        id: scroller

        objectName: "memoriesList"
        readonly property real paddedWidth: Math.min(width, 760)
        readonly property real sideMargin: (width - paddedWidth) / 2 + 16

        anchors.fill: parent
        clip: true
        bottomMargin: 20
        boundsBehavior: Flickable.DragOverBounds
        model: vm.items
        ScrollBar.vertical: ScrollBar {}

        RefreshControl {
            flickable: scroller
            refreshing: vm.loading && !vm.showsSpinner
            onTriggered: vm.load()
        }

        header: Column {
            x: scroller.sideMargin
            width: scroller.paddedWidth - 32
            spacing: 24
            topPadding: 20
            bottomPadding: 24

            // The note on what is kept, always first, in the small grey type of a section's note.
            Text {
                objectName: "memoriesNote"
                x: 16
                width: parent.width - 32
                text: "伙伴只记住和学习有关的内容，比如想学的章节、卡住过的题型，保留 30 天。不记录聊天原文。"
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Theme.secondaryLabel
                wrapMode: Text.Wrap
                Accessible.name: text
            }

            LoadFailure {
                objectName: "memoriesFailure"
                width: parent.width
                visible: vm.hasError
                message: vm.error
                onRetry: vm.reload()
            }

            FormSection {
                objectName: "entriesSection"
                width: parent.width
                visible: vm.showsEmpty

                FormRow {
                    objectName: "emptyRow"
                    title: "伙伴还没有记住任何内容"
                    titleColor: Theme.secondaryLabel
                }
            }
        }

        delegate: Item {
            id: memoryRow

            required property int index
            required property string content
            required property string caption
            readonly property bool first: index === 0
            readonly property bool last: index === scroller.count - 1

            objectName: "memoryRow"
            // A swiped row slides under the card's edge, not past it.
            clip: true
            x: scroller.sideMargin
            width: scroller.paddedWidth - 32
            height: Math.max(60, lines.implicitHeight + 20)

            SwipeDelegate {
                id: swipeRow

                anchors.fill: parent
                padding: 0
                // The row reads as the memory it holds, and each delete names the memory it removes.
                Accessible.name: memoryRow.content + " " + memoryRow.caption
                // The rows stand on one rounded card: the first rounds its top, the last its bottom.
                background: Item {
                    Rectangle {
                        anchors.fill: parent
                        radius: memoryRow.first || memoryRow.last ? 12 : 0
                        color: Theme.secondaryGroupedBackground
                    }
                    Rectangle {
                        visible: !(memoryRow.first && memoryRow.last) && (memoryRow.first || memoryRow.last)
                        width: parent.width
                        height: 12
                        y: memoryRow.first ? parent.height - 12 : 0
                        color: Theme.secondaryGroupedBackground
                    }
                }

                SwipeActionOwner { swipe: swipeRow.swipe }

                swipe.right: T.AbstractButton {
                    objectName: "swipeDeleteButton"
                    anchors.right: parent.right
                    width: 80
                    height: parent.height
                    Accessible.name: "删除 " + memoryRow.content
                    onClicked: vm.deleteRow(memoryRow.index)
                    background: Rectangle { color: Theme.red }
                    contentItem: Text {
                        text: "删除"
                        textFormat: Text.PlainText
                        font.pixelSize: 17
                        color: "white"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }

                    FocusRing {}
                }

                contentItem: RowLayout {
                    spacing: 8

                    ColumnLayout {
                        id: lines

                        Layout.leftMargin: 16
                        Layout.fillWidth: true
                        spacing: 4

                        Text {
                            objectName: "memoryText"
                            Layout.fillWidth: true
                            text: memoryRow.content
                            textFormat: Text.PlainText
                            font.pixelSize: 17
                            color: Theme.label
                            wrapMode: Text.Wrap
                        }
                        Text {
                            objectName: "memoryCaption"
                            Layout.fillWidth: true
                            text: memoryRow.caption
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: Theme.secondaryLabel
                            elide: Text.ElideRight
                        }
                    }
                    T.AbstractButton {
                        objectName: "deleteMemoryButton"
                        Layout.rightMargin: 8
                        implicitWidth: 44
                        implicitHeight: 44
                        Accessible.name: "删除 " + memoryRow.content
                        onClicked: vm.requestDelete(memoryRow.index)

                        HoverHandler { cursorShape: Qt.PointingHandCursor }

                        contentItem: SymbolIcon {
                            symbol: "trash"
                            size: 20
                            color: Theme.red
                        }

                        FocusRing {}
                    }
                }

                FocusRing {}
            }

            Rectangle {
                visible: !memoryRow.last
                anchors.bottom: parent.bottom
                x: 16
                width: parent.width - x
                height: 1
                color: Theme.separator
            }
        }
    }

    BrandSpinner {
        objectName: "memoriesLoading"
        anchors.centerIn: parent
        visible: vm.showsSpinner
        size: 28
        color: Theme.brandMuted
    }

    Alert {
        objectName: "clearConfirm"
        title: "清空后伙伴将不再引用这些内容"
        buttons: [
            { "text": "全部清空", "role": "destructive" },
            { "text": "取消", "role": "cancel" }
        ]
        visible: vm.confirmClear
        onTriggered: (index) => { if (index === 0) vm.confirmClearAll() }
        onDismissed: vm.cancelClear()
    }

    // "取消" comes last, so Return keeps the memory.
    Alert {
        objectName: "memoryDeleteConfirm"
        title: "删除这条记忆？"
        message: vm.pendingDeleteText
        buttons: [
            { "text": "删除", "role": "destructive" },
            { "text": "取消", "role": "cancel" }
        ]
        visible: vm.confirmingDelete
        onTriggered: (index) => { if (index === 0) vm.confirmDelete() }
        onDismissed: vm.cancelDelete()
    }

    Alert {
        objectName: "memoriesAlert"
        message: vm.message
        visible: vm.alertVisible
        onDismissed: vm.dismissMessage()
    }
}
