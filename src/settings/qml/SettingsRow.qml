import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quorvel.Core
import Quorvel.Ui
import Quorvel.Settings

// One row of a settings card, drawn from its row of the page's list: a navigation row with a chevron, a
// toggle with its switch, a centred action, an info row with its value, a link with an outward arrow (dimmed
// and inert when its address is not a web address). Every kind but the action starts with its icon tile.
// What a tap means is reported; the page decides.
T.AbstractButton {
    id: row

    required property string kind
    required property string title
    required property string subtitle
    required property string iconSymbol
    required property string iconColour
    required property string pageId
    required property int destination
    required property var openProperties
    required property bool on
    required property string actionName
    required property bool destructive
    required property string detail
    required property url url
    required property bool linkActive
    required property string linkFallbackHint
    required property string linkFallbackValue
    required property int sectionIndex
    required property int itemIndex
    // A divider under the row, indented past the icon tile: every row of a card but its last.
    required property bool divider

    readonly property bool isAction: kind === "action"
    readonly property bool tappable: kind === "navigation" || kind === "toggle" || isAction || linkActive
    readonly property color tileColour: Theme[iconColour] !== undefined ? Theme[iconColour] : Theme.brandTeal

    signal navigate(int destination, var properties)
    signal switched(int sectionIndex, int itemIndex, bool value)
    signal actionTriggered(string action)
    signal linkOpened(int sectionIndex, int itemIndex)

    objectName: "settingsRow"
    // The row's own line; a link no browser opened shows its address under it.
    readonly property real lineHeight: Math.max(56, layout.implicitHeight + 22)
    implicitHeight: isAction ? actionLabel.implicitHeight + 30
                             : lineHeight + (fallback.item ? fallback.item.implicitHeight + 11 : 0)
    text: title
    hoverEnabled: tappable
    opacity: kind === "link" && !linkActive ? 0.5 : 1
    Accessible.role: kind === "toggle" ? Accessible.CheckBox : kind === "link" ? Accessible.Link
                   : tappable ? Accessible.Button : Accessible.StaticText
    Accessible.name: kind === "info" ? title + " " + detail : title
    Accessible.description: subtitle
    // A choice the control itself holds: Qt Quick Controls write their own `checkable` and `checked` over
    // what an `Accessible` declares once a reader is on. A click toggles it; the binding then comes back.
    checkable: kind === "toggle"
    checked: kind === "toggle" && on
    // An info row ("当前版本 0.1.0") is read, not pressed (see AccessibleControls): its role is written over too.
    readonly property bool interactive: tappable

    onClicked: {
        if (kind === "navigation")
            navigate(destination, openProperties)
        else if (kind === "toggle")
            switched(sectionIndex, itemIndex, !on)
        else if (isAction)
            actionTriggered(actionName)
        else if (linkActive)
            linkOpened(sectionIndex, itemIndex)
        checked = Qt.binding(() => kind === "toggle" && row.on)
    }

    HoverHandler {
        enabled: row.tappable
        cursorShape: Qt.PointingHandCursor
    }

    background: Rectangle {
        color: row.tappable && row.down ? Theme.gray5 : "transparent"

        Rectangle {
            visible: row.divider
            anchors.bottom: parent.bottom
            x: 62
            width: parent.width - x
            height: 1
            color: Theme.separator
        }
    }

    Text {
        id: actionLabel

        visible: row.isAction
        anchors.centerIn: parent
        width: parent.width - 28
        text: row.title
        textFormat: Text.PlainText
        font.pixelSize: 15
        font.bold: true
        color: row.destructive ? Theme.legible(Theme.red, Theme.secondaryGroupedBackground) : Theme.accent
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }

    RowLayout {
        id: layout

        visible: !row.isAction
        x: 14
        y: (row.lineHeight - height) / 2
        width: row.width - 28
        spacing: 12

        Rectangle {
            implicitWidth: 34
            implicitHeight: 34
            radius: 10
            Accessible.ignored: true
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.lighter(row.tileColour, 1.18) }
                GradientStop { position: 1; color: row.tileColour }
            }

            SymbolIcon {
                anchors.centerIn: parent
                symbol: row.iconSymbol
                size: 17
                color: "white"
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Text {
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.label
                // The page's text: a row stays a row, however long it is.
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                visible: row.subtitle.length > 0
                text: row.subtitle
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.secondaryLabel
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Text {
            objectName: "settingsRowValue"
            visible: row.kind === "info"
            Layout.maximumWidth: row.width * 0.45
            text: row.detail
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Theme.secondaryLabel
            elide: Text.ElideRight
        }
        // Made for a toggle only: a page holds many rows, few of them toggles.
        Loader {
            active: row.kind === "toggle"
            visible: active
            sourceComponent: BrandSwitch {
                objectName: "settingsRowSwitch"
                // The row is the one stop for Tab and the check box assistive technology reads and presses
                // (as FormToggleRow's): a second one, unnamed once Qt Quick Controls write over its name,
                // would read the same choice twice.
                focusPolicy: Qt.NoFocus
                Accessible.ignored: true
                on: row.on
                onSwitched: wanted => row.switched(row.sectionIndex, row.itemIndex, wanted)
            }
        }
        SymbolIcon {
            visible: row.kind === "navigation" || row.linkActive
            Layout.leftMargin: 8
            symbol: row.linkActive ? "arrow.up.right" : "chevron.right"
            size: 13
            color: Theme.tertiaryLabel
        }
    }

    // Made only for a link that could not be opened: a page holds many rows.
    Loader {
        id: fallback

        active: row.linkFallbackHint.length > 0
        x: 62
        y: row.lineHeight - 6
        width: row.width - 62 - 14
        sourceComponent: LinkFallbackNote {
            objectName: "settingsLinkFallback"
            hint: row.linkFallbackHint
            value: row.linkFallbackValue
            hintColor: Theme.secondaryLabel
            valueColor: Theme.label
            valueSize: 14
        }
    }

    FocusRing {}
}
