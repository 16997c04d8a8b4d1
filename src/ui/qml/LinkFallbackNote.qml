import QtQuick
import QtQuick.Layouts
import Quorvel.Ui

// What stands in for a link the desktop could not open: a hint, and the number or address as selectable text,
// so it can still be copied or dialled by hand. An address breaks only after a "/" or a "."; copied, it is
// the address itself, without those breaks.
ColumnLayout {
    id: note

    property string hint
    property string value
    // The brand's colours by default; pages that follow the colour scheme give their own.
    property color hintColor: Theme.brandMuted
    property color valueColor: Theme.brandNavy
    property int valueSize: 17

    spacing: 4

    Text {
        objectName: "fallbackHint"
        Layout.fillWidth: true
        text: note.hint
        // Announced as the note comes into sight: the link the learner just pressed opened nothing.
        Accessible.role: Accessible.Notification
        Accessible.name: text
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: note.hintColor
        wrapMode: Text.Wrap
    }
    TextEdit {
        id: valueText

        // The address as it is, whatever lines it is shown in (not `value`: see FormRow).
        readonly property string address: note.value

        objectName: "fallbackValue"
        Layout.fillWidth: true
        text: LinkFallbackText.wrapped(note.value, font, note.width)
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        persistentSelection: true
        wrapMode: TextEdit.NoWrap
        font.pixelSize: note.valueSize
        font.bold: true
        color: note.valueColor
        selectionColor: Theme.brandMint
        selectedTextColor: Theme.brandNavyDeep
        Accessible.name: note.value

        Keys.onPressed: event => {
            if (event.matches(StandardKey.Copy)) {
                LinkFallbackText.copy(selectedText)
                event.accepted = true
            }
        }
    }
}
