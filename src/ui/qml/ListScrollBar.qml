import QtQuick
import QtQuick.Controls.Basic

// The vertical scroll bar of `flickable` (shown as it scrolls), for a list on the first frame of a start:
// made from this file once that frame is on screen (`createObject(list, { "flickable": list })`), it
// brings the controls module with it and fastens itself to the list as `ScrollBar.vertical` declared in
// the list would.
ScrollBar {
    required property Flickable flickable

    policy: ScrollBar.AsNeeded
    Component.onCompleted: flickable.ScrollBar.vertical = this
}
