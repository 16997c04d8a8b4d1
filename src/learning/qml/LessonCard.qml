import QtQuick
import QtQuick.Layouts
import Quorvel.Ui

// The titled card of the lesson screens: an icon tile filled with the tint's gradient and the title, then the
// content, on a rounded card with a faint navy shadow. The card follows the scheme (white, or the dark grey)
// on the lesson page's brand mist, which stays light in either. The content is given as children and laid
// out in a column (give them Layout.fillWidth to take the card's width).
Card {
    id: card

    property string title
    property string icon
    property color tint: Theme.brandTeal
    default property alias cardContent: body.data

    color: Theme.secondaryGroupedBackground
    implicitWidth: column.implicitWidth + 2 * padding

    ColumnLayout {
        id: column

        width: parent.width
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Rectangle {
                implicitWidth: 26
                implicitHeight: 26
                radius: 8
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.lighter(card.tint, 1.2) }
                    GradientStop { position: 1; color: card.tint }
                }

                SymbolIcon {
                    anchors.centerIn: parent
                    symbol: card.icon
                    size: 13
                    font.bold: true
                    color: "white"
                }
            }

            Text {
                Layout.fillWidth: true
                text: card.title
                textFormat: Text.PlainText
                font.pixelSize: 17
                font.weight: Font.Black
                color: Theme.label
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }

        ColumnLayout {
            id: body

            Layout.fillWidth: true
            spacing: 0
        }
    }
}
