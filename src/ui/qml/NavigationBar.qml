import QtQuick
import Quorvel.Ui

// The title bar of a page: an optional back control at the leading end, the title in the middle, optional
// items at the trailing end (`trailing: [ ... ]`) and a hairline below. A page that puts its own items at the
// leading end (a "取消" while editing) gives them as `leading: [ ... ]`, each placing itself in the bar: Tab
// then reaches them before the title and the trailing items, in the order they are read. Colours default to
// the grouped page it sits on; `color`, `titleColor` and `separatorColor` can follow another page. The title
// and the back control take the form that reads on the bar's colour, so a bar kept light in the dark scheme
// stays readable.
Rectangle {
    id: bar

    property string title
    property bool showsBack: false
    property string backLabel: "返回"
    // A clear bar shows the page under it, which follows the scheme.
    readonly property color surface: Theme.over(color, Theme.groupedBackground)
    property color tint: Theme.roleOn(Theme.Accent, surface)
    property color titleColor: Theme.roleOn(Theme.Label, surface)
    property color separatorColor: Theme.gray5
    property alias leading: leadingItems.data
    property alias trailing: trailingRow.data
    signal backRequested()

    implicitHeight: 52
    color: Theme.groupedBackground

    // The back control and the title are made only while they show: a root page's bar has neither, and an
    // empty or hidden text still costs its font at the start.
    Loader {
        anchors.left: parent.left
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        active: bar.showsBack

        sourceComponent: PlainButton {
            id: back

            objectName: "backButton"
            width: 44
            height: 44
            text: bar.backLabel
            focusRing.outset: -2
            focusRing.radius: 10
            onClicked: bar.backRequested()

            SymbolIcon {
                anchors.fill: parent
                symbol: "chevron.left"
                size: 30
                color: bar.tint
                opacity: back.down ? 0.5 : 1
            }
        }
    }

    Item {
        id: leadingItems

        anchors.fill: parent
    }

    Loader {
        anchors.centerIn: parent
        active: bar.title.length > 0

        sourceComponent: Text {
            objectName: "pageTitle"
            Accessible.role: Accessible.Heading
            Accessible.name: text
            width: Math.min(implicitWidth, bar.width - 2 * Math.max(56, trailingRow.width + 16))
            text: bar.title
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: bar.titleColor
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
        }
    }

    Row {
        id: trailingRow

        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: bar.separatorColor
    }
}
