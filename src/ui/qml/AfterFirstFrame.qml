import QtQuick

// Tells, once, that the window it is in has put a frame with it on screen: `reached` turns true a turn of
// the event loop after that frame's swap, not inside it, so that what it sets off neither delays the frame
// nor holds up the others who wait for that swap. For what the first frame of a start leaves out (the
// controls module and the pieces made of it) and makes right after.
Item {
    id: watch

    property bool reached: false

    visible: false

    Connections {
        target: watch.reached ? null : watch.Window.window
        function onFrameSwapped() { Qt.callLater(() => { watch.reached = true }) }
    }
}
