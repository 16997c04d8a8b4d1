import QtQuick
import QtQuick.Layouts
import Quorvel.Ui
import Quorvel.Home

// The home page's search block: the search row (type, then return or "问一问"), and the "大家都在问" row of
// hot questions, which scrolls sideways (the mouse wheel scrolls it too). Every question goes to the chat:
// chatRequested(text) asks the home screen to push it, and the screen calls chatClosed() when the learner
// comes back. Built of plain items (a text input, not the controls' field): the section is on the signed-in
// app's first frame, which is made without the controls module.
Item {
    id: section

    property real horizontalPadding: 16
    readonly property alias viewModel: vm
    signal chatRequested(string text)

    function chatClosed() {
        vm.chatClosed()
    }

    implicitWidth: 390
    implicitHeight: column.implicitHeight

    HomeSearchViewModel {
        id: vm
        onChatRequested: (text) => section.chatRequested(text)
    }

    Connections {
        target: vm

        // A sent question puts the keyboard away.
        function onFocusedChanged() {
            if (!vm.focused && field.activeFocus)
                field.focus = false
        }
    }

    ColumnLayout {
        id: column

        width: section.width
        spacing: 10

        Item {
            objectName: "searchRow"
            Layout.fillWidth: true
            Layout.leftMargin: section.horizontalPadding
            Layout.rightMargin: section.horizontalPadding
            implicitWidth: searchContent.implicitWidth + 28
            implicitHeight: searchContent.implicitHeight + 24

            HomeCardSurface {
                anchors.fill: parent
            }

            RowLayout {
                id: searchContent

                x: 14
                y: 12
                width: parent.width - 28
                height: parent.height - 24
                spacing: 10

                SymbolIcon {
                    symbol: "magnifyingglass"
                    size: 20
                    color: Theme.brandTeal
                }
                TextInput {
                    id: field

                    readonly property string placeholderText: "搜知识点、问题，或直接问伙伴"

                    objectName: "searchField"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 30
                    leftPadding: 4
                    verticalAlignment: TextInput.AlignVCenter
                    text: vm.query
                    onTextEdited: vm.query = text
                    onActiveFocusChanged: vm.focused = activeFocus
                    onAccepted: vm.submit(text, "input")
                    EnterKey.type: Qt.EnterKeySearch
                    font.pixelSize: 15
                    color: Theme.label
                    selectionColor: system.highlight
                    selectedTextColor: system.highlightedText
                    selectByMouse: true
                    activeFocusOnTab: true
                    Accessible.name: placeholderText

                    SystemPalette {
                        id: system
                    }

                    Text {
                        anchors.fill: parent
                        leftPadding: field.leftPadding
                        visible: field.length === 0 && field.preeditText.length === 0
                        text: field.placeholderText
                        textFormat: Text.PlainText
                        font: field.font
                        color: Theme.secondaryLabel
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }

                    FocusRing {
                        activatesOnKeys: false
                    }
                }
                // Made only while there is something to ask.
                Loader {
                    active: vm.askButtonVisible

                    sourceComponent: PlainButton {
                        id: ask

                        objectName: "askButton"
                        // Tapping it leaves the focus in the field: a blank question keeps the field as it was.
                        // Tab still reaches it.
                        implicitWidth: askText.implicitWidth + 24
                        implicitHeight: askText.implicitHeight + 12
                        text: "问一问"
                        onClicked: vm.submit(field.text, "button")

                        Rectangle {
                            anchors.fill: parent
                            radius: height / 2
                            color: Theme.brandTeal
                            opacity: ask.down ? 0.75 : 1
                        }
                        Text {
                            id: askText

                            x: 12
                            y: 6
                            text: ask.text
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            font.bold: true
                            color: "white"
                        }
                    }
                }
            }
        }

        Row {
            objectName: "hotHeader"
            Layout.leftMargin: section.horizontalPadding
            spacing: 6
            Accessible.role: Accessible.StaticText
            Accessible.name: "大家都在问"

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "flame.fill"
                size: 14
                color: Theme.orange
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "大家都在问"
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.bold: true
                color: Theme.secondaryLabel
                Accessible.ignored: true
            }
        }

        Item {
            Layout.fillWidth: true
            implicitHeight: chips.implicitHeight

            Flickable {
                id: chipRow

                // Room around the chips for a chip's focus ring, which lies outside the chip: the row clips
                // what scrolls past its ends, not the ring. Above and below the room is the row's own; at
                // either end it is scrolled to, as Tab brings the first or the last chip into sight with its
                // ring, while at rest the first chip stays at the column's edge.
                readonly property real ringRoom: 4

                objectName: "keywordRow"
                // Within the page's column, as wide as the search row above: on a wide window the chips
                // scroll under the column's edges, not past them.
                anchors.fill: parent
                anchors.leftMargin: section.horizontalPadding
                anchors.rightMargin: section.horizontalPadding
                anchors.topMargin: -ringRoom
                anchors.bottomMargin: -ringRoom
                leftMargin: ringRoom
                rightMargin: ringRoom
                // The chips start at the row's edge: set, and never narrower than the row (content narrower than
                // its view is put at the start of the room), however many chips there are.
                contentX: 0
                contentWidth: Math.max(chips.implicitWidth, width)
                contentHeight: height
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Row {
                    id: chips

                    y: chipRow.ringRoom
                    spacing: 8

                    Repeater {
                        model: vm.hotKeywords

                        PlainButton {
                            id: chip

                            required property int index
                            required property string keywordText

                            objectName: "keywordChip"
                            // Reached by Tab; a tap leaves the focus where it was, as the ask button does.
                            implicitWidth: chipText.implicitWidth + 24
                            implicitHeight: chipText.implicitHeight + 14
                            text: keywordText
                            onClicked: vm.tapKeyword(index)

                            Rectangle {
                                anchors.fill: parent
                                radius: height / 2
                                color: Theme.withOpacity(Theme.brandMint, chip.down ? 0.35 : 0.22)
                                border.width: 1
                                border.color: Theme.withOpacity(Theme.brandTeal, 0.25)
                            }
                            Text {
                                id: chipText

                                x: 12
                                y: 7
                                text: chip.keywordText
                                textFormat: Text.PlainText
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: Theme.ink
                            }
                        }
                    }
                }
            }

            // A desktop wheel turns vertically: over this row it scrolls the chips sideways. Once the row is at
            // its end (or when it all fits), the turn goes on to the page around it, as do the notches of a
            // gesture that began on the page. The wheel keeps to the chips themselves: the room for a ring at
            // either end is Tab's.
            WheelLatch {
                anchors.fill: parent
                atBeginning: chipRow.atXBeginning
                atEnd: chipRow.atXEnd
                onTurned: (angleDelta, pixelDelta) => {
                    chipRow.contentX = vm.chipRowOffset(chipRow.contentX, 0, chipRow.contentWidth - chipRow.width,
                                                        angleDelta, pixelDelta)
                }
            }
        }
    }
}
