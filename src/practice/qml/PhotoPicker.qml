import QtQuick
import QtQuick.Dialogs
// Where the desktop offers no dialog of its own, Qt draws the file dialog itself on top of the folder list
// model, a module Debian ships on its own. Imported here, a missing module fails this file, which is made only
// when the learner asks for the dialog, and the screen can say so; left to the dialog, it fails inside its
// open() and takes the process down.
import Qt.labs.folderlistmodel

// "从相册选": the file dialog for one picture; `picked` carries the chosen file, `closed` follows either way.
Item {
    id: root

    // The list of entries of the dialog Qt draws itself, once it shows; null for a desktop's own dialog.
    property Item entries: null

    signal picked(url file)
    signal closed()

    // Opens in `folder` (the pictures folder the screen names).
    function open(folder) {
        dialog.currentFolder = folder
        dialog.open()
    }

    function findEntries(item) {
        if (item.objectName === "fileDialogListView")
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findEntries(item.children[i])
            if (found)
                return found
        }
        return null
    }

    // Qt's own dialog draws the first entry of a folder it enters as its current one, yet selects nothing: a
    // lone picture looks chosen while "打开" stays disabled until it is clicked. Its list marks an entry only
    // once it is chosen (clicked, or reached with the arrow keys, which choose as they move).
    // (Each entry knows the dialog that draws it; a click moves the list first and selects after, hence the
    // look once the event is over.)
    function unmarkUnchosen() {
        const current = entries ? entries.currentItem : null
        if (current && String(current.file) !== String(current.dialog.selectedFile))
            entries.currentIndex = -1
    }

    FileDialog {
        id: dialog

        objectName: "photoFileDialog"
        title: "从相册选"
        nameFilters: ["图片 (*.png *.jpg *.jpeg *.bmp *.gif)"]
        onAccepted: {
            root.picked(selectedFile)
            root.closed()
        }
        onRejected: root.closed()
        onVisibleChanged: {
            if (visible && !root.entries && root.Window.window)
                root.entries = root.findEntries(root.Window.window.contentItem)
            root.unmarkUnchosen()
        }
    }

    Connections {
        target: root.entries
        function onCurrentIndexChanged() { Qt.callLater(root.unmarkUnchosen) }
    }
}
