import QtQuick
import Quorvel.Ui

// A FormRow with a switch at the trailing end. A tap anywhere on the row flips it; `switched` tells the new
// state, which the owner stores and binds back into `on`.
FormRow {
    id: row

    property bool on: false
    signal switched(bool on)

    interactive: true
    // A choice the control itself holds: Qt Quick Controls write their own `checkable` and `checked` over
    // what an `Accessible` declares once a reader is on. A click toggles it; the binding then comes back.
    checkable: true
    checked: on
    onClicked: {
        switched(!on)
        checked = Qt.binding(() => row.on)
    }

    accessory: [
        BrandSwitch {
            objectName: "formToggle"
            // The row is the one stop for Tab; Space or Return on it flips the switch.
            focusPolicy: Qt.NoFocus
            // The row is the check box assistive technology reads and presses.
            Accessible.ignored: true
            on: row.on
            onSwitched: wanted => row.switched(wanted)
        }
    ]
}
