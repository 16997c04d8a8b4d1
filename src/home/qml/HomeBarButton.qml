import QtQuick
import Quorvel.Ui

// A text button of the home page's title bar ("取消", "保存"), in the accent (the brand teal, a mint in the
// dark scheme), or the tint of a bar that stays light; dimmed while disabled.
PlainButton {
    id: button

    property bool bold: false
    property color tint: Theme.accent

    implicitWidth: label.implicitWidth + 20
    implicitHeight: 40

    Text {
        id: label

        anchors.fill: parent
        text: button.text
        textFormat: Text.PlainText
        font.pixelSize: 17
        font.weight: button.bold ? Font.DemiBold : Font.Normal
        color: button.tint
        opacity: !button.enabled ? 0.35 : button.down ? 0.5 : 1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
