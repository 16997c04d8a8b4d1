import QtQuick
import Quorvel.Ui

// A button of plain Qt Quick items, for what shows before the controls module is loaded (the first frame of
// either start): it behaves as a controls button does. A click is a release inside it; `down` while it is
// pressed, `hovered` under the pointer, which turns to a pointing hand; a stop of the Tab chain, whose focus
// ring clicks it on Return, Enter or Space; a button to assistive technology, named by `text`, whose press
// clicks it through the ring (see AccessibleControls). Its look is
// the items declared inside it.
Item {
    id: button

    property string text
    readonly property alias down: area.pressed
    readonly property alias hovered: area.containsMouse
    // Its ring's placement (`focusRing.outset`, `focusRing.radius`).
    readonly property alias focusRing: ring
    signal clicked()

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: text

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    FocusRing {
        id: ring

        onActivated: button.clicked()
    }
}
