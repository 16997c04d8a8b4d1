import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quorvel.Ui

// A modal alert: a title ("提示" unless given), a message shown as plain text and its buttons: one
// `buttonText` ("好") unless `buttons` lists several ({ "text": ..., "role": "cancel" | "destructive" }),
// side by side when two whose labels fit their half with room at the sides, stacked otherwise. However long
// the message (a server's text has no bound), the alert stays within the window with its buttons in view:
// the message scrolls (the wheel, a drag of the text or of its bar, Up/Down and Page Up/Down) in what room
// the title and buttons leave. A button reports `triggered(index)`; however the alert is closed (a button,
// Escape), it ends with `dismissed`. Open it by binding `visible` or with open(). It opens on top of the
// popup it lies in and of every other one open (see PopupStacking), whatever z it was declared with.
T.Popup {
    id: alert

    property string title: "提示"
    property string message
    property string buttonText: "好"
    property var buttons: []
    readonly property var entries: buttons.length > 0 ? buttons : [{ "text": buttonText }]
    // Room kept between a button's label and the alert's edges or the hairline beside it.
    readonly property real labelInset: 12
    readonly property bool sideBySide: entries.length === 2
                                       && entries.every(entry => labelMetrics.advanceWidth(entry.text)
                                                                 + 2 * labelInset <= width / 2)
    // The height the alert may take: the window's, less a margin above and below.
    readonly property real room: T.Overlay.overlay ? T.Overlay.overlay.height - 48 : Infinity
    signal triggered(int index)
    signal dismissed()

    anchors.centerIn: parent
    implicitWidth: 270
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 0
    modal: true
    dim: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    onAboutToShow: z = PopupStacking.openingZ(alert, T.Overlay.overlay)

    // The message turns under the wheel also where the alert lies over a sheet or a cover.
    PopupWheel {
        popup: alert
        active: alert.visible
    }

    // The dimming is made before the alert takes its z as it opens: it follows, to lie right beneath the alert.
    T.Overlay.modal: Rectangle {
        z: alert.z
        color: Qt.rgba(0, 0, 0, 0.35)
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 }
        NumberAnimation { property: "scale"; from: 1.08; to: 1; duration: 150; easing.type: Easing.OutQuad }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 }
    }

    // The panel follows the scheme; its texts and buttons are readable on it in either.
    readonly property color panelColor: Theme.dark ? Theme.gray5 : "#F7F7F8"

    background: Rectangle {
        radius: 14
        color: alert.panelColor
    }

    contentItem: ColumnLayout {
        spacing: 0

        // Up and Down, Page Up and Page Down scroll a message longer than its room, whichever button has the
        // focus.
        Keys.onPressed: event => {
            const page = messageView.height - 20
            const by = { [Qt.Key_Up]: -40, [Qt.Key_Down]: 40, [Qt.Key_PageUp]: -page, [Qt.Key_PageDown]: page }[event.key]
            if (by === undefined || messageView.contentHeight <= messageView.height)
                return
            messageView.contentY = Math.max(0, Math.min(messageView.contentHeight - messageView.height,
                                                        messageView.contentY + by))
            event.accepted = true
        }

        Text {
            id: titleText

            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.topMargin: 18
            Layout.bottomMargin: alert.message.length > 0 ? 4 : 18
            text: alert.title
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.bold: true
            color: Theme.label
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }

        Flickable {
            id: messageView

            objectName: "alertMessage"
            visible: alert.message.length > 0
            Layout.fillWidth: true
            Layout.bottomMargin: 18
            // As tall as the message, or what the title, the margins and the buttons leave of the room.
            Layout.preferredHeight: Math.max(0, Math.min(messageText.implicitHeight,
                                                         alert.room - titleText.implicitHeight - 18 - 4 - 18 - 1
                                                         - buttonGrid.implicitHeight))
            contentWidth: width
            contentHeight: messageText.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Text {
                id: messageText

                x: 18
                width: messageView.width - 36
                text: alert.message
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Theme.label
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }

            // Where the view is in a message longer than it: a thin bar at the trailing edge, which the pointer
            // drags; it is grabbed by the margin beside it too.
            T.ScrollBar.vertical: T.ScrollBar {
                objectName: "alertScrollBar"
                visible: size < 1
                implicitWidth: 14
                leftPadding: 8
                rightPadding: 3
                minimumSize: 0.08
                contentItem: Rectangle {
                    implicitWidth: 3
                    radius: 1.5
                    color: Theme.withOpacity(Theme.label, 0.35)
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.separator
        }

        FontMetrics {
            id: labelMetrics

            font.pixelSize: 17
            font.bold: true
        }

        GridLayout {
            id: buttonGrid

            Layout.fillWidth: true
            columns: alert.sideBySide ? 2 : 1
            columnSpacing: 0
            rowSpacing: 0

            Repeater {
                model: alert.entries

                T.Button {
                    id: button

                    required property var modelData
                    required property int index
                    readonly property string role: modelData.role || ""

                    objectName: "alertButton" + index
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: Math.max(44, implicitContentHeight + 16)
                    text: modelData.text
                    // The last button answers Return, as the one most alerts lead to.
                    focus: index === alert.entries.length - 1
                    onClicked: alert.choose(index)
                    Keys.onReturnPressed: alert.choose(index)
                    Keys.onEnterPressed: alert.choose(index)

                    // Inside the button: the panel's edge is its edge.
                    FocusRing {
                        outset: -2
                        radius: 12
                    }

                    leftPadding: alert.labelInset
                    rightPadding: alert.labelInset
                    contentItem: Text {
                        text: button.text
                        textFormat: Text.PlainText
                        font.pixelSize: 17
                        font.bold: button.role !== "cancel"
                        // Readable also on the shade a pressed button takes, the harder of its two backgrounds.
                        color: Theme.legible(button.role === "destructive" ? Theme.red : Theme.accent,
                                             Theme.over(Theme.withOpacity(Theme.label, 0.06), alert.panelColor))
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.Wrap
                    }
                    background: Rectangle {
                        radius: 14
                        color: button.down ? Theme.withOpacity(Theme.label, 0.06) : "transparent"

                        // Hairlines between buttons: a column line beside the second of two, a row line
                        // above every further stacked one.
                        Rectangle {
                            visible: button.index > 0
                            width: alert.sideBySide ? 1 : parent.width
                            height: alert.sideBySide ? parent.height : 1
                            color: Theme.separator
                        }
                    }
                }
            }
        }
    }

    function choose(index) {
        triggered(index)
        close()
    }

    onClosed: dismissed()
}
