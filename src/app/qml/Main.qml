import QtQuick
import Quorvel.Core

// A plain window, not the controls' ApplicationWindow: the first screen can then come up before the controls
// module is loaded (the signed-out start does without it until its first frame is on screen).
Window {
    id: window

    required property AppSession session

    // Its size, place and minimum size are the app's (WindowPlacement), which shows it once placed.
    visible: false
    title: "岚帆伴"
    // The window's own background, as the application's palette gives it (dark while the learner's dark
    // mode is on).
    color: palette.window

    SystemPalette {
        id: palette
    }

    // Quits from any screen, a text field focused included.
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }

    RootView {
        anchors.fill: parent
        session: window.session
    }
}
