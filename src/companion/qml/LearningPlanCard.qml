import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quorvel.Ui
import Quorvel.Companion

// The learner's learning plan on the question-and-answer tab: its goal, lessons done, the lesson under way,
// or the loading or empty text, and below them four questions about the plan that open the chat. Drawn from
// its view-model alone.
Rectangle {
    id: card

    required property LearningPlanCardViewModel model

    implicitHeight: column.implicitHeight + 32
    radius: 18
    color: "white"
    border.width: 1
    border.color: Theme.brandLine

    ColumnLayout {
        id: column

        x: 16
        y: 16
        width: card.width - 32
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            SymbolIcon {
                symbol: card.model.headerSymbol
                size: 16
                font.bold: true
                color: Theme.brandNavy
            }
            Text {
                text: card.model.headerTitle
                textFormat: Text.PlainText
                font.pixelSize: 16
                font.bold: true
                color: Theme.brandNavy
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Item {
                Layout.fillWidth: true
            }
            Text {
                objectName: "planCount"
                visible: card.model.showsCount
                text: card.model.countText
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.brandTeal
                Accessible.name: text
            }
        }

        Text {
            objectName: "planLoading"
            Layout.fillWidth: true
            visible: card.model.state === LearningPlanCardViewModel.Loading
            text: card.model.loadingText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: Theme.brandMuted
            Accessible.name: text
        }

        LoadFailure {
            objectName: "planFailure"
            Layout.fillWidth: true
            visible: card.model.state === LearningPlanCardViewModel.Failed
            compact: true
            message: card.model.error
            messageColor: Theme.brandMuted
            onRetry: card.model.reload()
        }

        Text {
            objectName: "planEmpty"
            Layout.fillWidth: true
            visible: card.model.state === LearningPlanCardViewModel.Empty
            text: card.model.emptyText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: Theme.brandMuted
            Accessible.name: text
        }

        Text {
            objectName: "planTitle"
            Layout.fillWidth: true
            visible: card.model.state === LearningPlanCardViewModel.Plan
            text: card.model.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.color(Theme.Label, false) // the card is white in either scheme
            Accessible.name: text
        }

        // A thin linear bar: the track in a pale teal, the lessons done in teal.
        Rectangle {
            objectName: "planProgress"
            Layout.fillWidth: true
            Layout.preferredHeight: 4
            visible: card.model.state === LearningPlanCardViewModel.Plan
            radius: 2
            color: Theme.withOpacity(Theme.brandTeal, 0.15)

            Rectangle {
                width: parent.width * card.model.progress
                height: parent.height
                radius: parent.radius
                color: Theme.brandTeal
            }
        }

        RowLayout {
            objectName: "planCurrent"
            Layout.fillWidth: true
            visible: card.model.state === LearningPlanCardViewModel.Plan && card.model.showsCurrent
            spacing: 6

            SymbolIcon {
                symbol: card.model.currentSymbol
                size: 14
                color: Theme.brandAmber
            }
            Text {
                Layout.fillWidth: true
                text: card.model.currentLine
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: 14
                color: Theme.brandMuted
                Accessible.name: text
            }
        }

        // The questions, in every state; a row that scrolls sideways when the card is narrow.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: chips.implicitHeight

            Flickable {
                id: questionRow

                // Room around the chips for a chip's focus ring, which lies outside the chip: the row clips
                // what scrolls past its ends, not the ring. Above and below the room is the row's own; at
                // either end it is scrolled to, as Tab brings the first or the last chip into sight with its
                // ring, while at rest the first chip stays at the card's edge.
                readonly property real ringRoom: 4

                objectName: "planQuestionRow"
                anchors.fill: parent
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

                    y: questionRow.ringRoom
                    spacing: 8

                    Repeater {
                        model: card.model.questions

                        T.AbstractButton {
                            id: chip

                            required property string modelData
                            required property int index

                            objectName: "planQuestionChip"
                            implicitWidth: label.implicitWidth + 24
                            implicitHeight: label.implicitHeight + 14
                            Accessible.name: modelData
                            onClicked: card.model.ask(index)

                            HoverHandler {
                                cursorShape: Qt.PointingHandCursor
                            }

                            background: Rectangle {
                                radius: height / 2
                                color: Theme.withOpacity(Theme.brandTeal, chip.down ? 0.18 : 0.1)
                            }
                            contentItem: Text {
                                id: label

                                text: chip.modelData
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: Theme.legible(Theme.brandTeal, Theme.over(chip.background.color, "white"))
                            }

                            FocusRing {}
                        }
                    }
                }
            }
        }
    }
}
