import QtQuick
import Quorvel.Core
// Imported (not named) so that their files are there when a screen is loaded by its URL.
import Quorvel.Guest
import Quorvel.Onboarding
import Quorvel.App

// The first screen, chosen by the session's state; switches by itself on sign-in, sign-out and when the
// birth month is recorded.
Item {
    id: root

    required property AppSession session

    RootViewModel {
        id: model
        session: root.session
    }

    // Each screen is loaded by its file (the model names it), not named here as a type.
    function showScreen() {
        // Launch: nothing yet, the window's own background until the session has read its secrets.
        if (model.screen === RootViewModel.Launch)
            screen.source = "";
        else
            screen.setSource(model.screenFile, { "session": root.session });
    }

    Connections {
        target: model
        function onScreenChanged() { root.showScreen() }
    }
    Component.onCompleted: showScreen()

    Loader {
        id: screen

        anchors.fill: parent
        // A screen that replaces another (the tab shell once the birth month is stored, the guest home after
        // signing out) fades in over the window's background; the first one after launch just appears.
        property bool replacing: false
        onLoaded: {
            if (replacing)
                fadeIn.restart();
            replacing = true;
        }
    }

    // The notice over every screen, loaded by its file the first time there is one: a start that has none
    // does not load the alert.
    Loader {
        id: notice

        objectName: "rootNoticeLoader"
        anchors.fill: parent
        z: 100

        readonly property bool wanted: model.alertVisible
        function show() {
            if (wanted && !item)
                setSource("qrc:/qt/qml/Quorvel/Ui/Alert.qml",
                          { "objectName": "rootNotice", "z": 100, "message": model.message, "visible": true })
        }
        onWantedChanged: show()
        Component.onCompleted: show()
    }
    Binding {
        target: notice.item
        when: notice.item !== null
        property: "message"
        value: model.message
    }
    Binding {
        target: notice.item
        when: notice.item !== null
        property: "visible"
        value: notice.wanted
    }
    Connections {
        target: notice.item
        function onDismissed() { model.dismissMessage() }
    }

    NumberAnimation {
        id: fadeIn
        target: screen.item
        property: "opacity"
        from: 0
        to: 1
        duration: 250
        easing.type: Easing.InOutQuad
    }
}
