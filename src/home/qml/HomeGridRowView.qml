import QtQuick
import Quorvel.Core
import Quorvel.Home

// One row of the home grid: its cards side by side in `columns` equal columns 12 apart, each as wide as
// the cells it takes, all as tall as the tallest.
Item {
    id: row

    required property var cells
    property int columns: 2
    property AppSession session
    readonly property real columnWidth: (width - (columns - 1) * 12) / columns
    readonly property real tallest: {
        let height = 0
        for (let i = 0; i < cards.count; ++i) {
            const card = cards.itemAt(i)
            if (card)
                height = Math.max(height, card.implicitHeight)
        }
        return height
    }

    signal toolRequested(string key)
    signal cardRequested(string type)

    implicitHeight: tallest

    Repeater {
        id: cards

        model: row.cells

        // Each card loaded by its file: the cards are made of controls, and the page names this row on the
        // signed-in app's first frame, which is made without them (its rows come with the layout, later).
        Loader {
            required property var modelData

            x: modelData.column * (row.columnWidth + 12)
            width: modelData.cells * row.columnWidth + (modelData.cells - 1) * 12
            height: row.height
            Component.onCompleted: setSource("qrc:/qt/qml/Quorvel/Home/HomeCardView.qml", {
                "cardId": modelData.cardId,
                "type": modelData.type,
                "title": modelData.title,
                "size": modelData.size,
                "span": modelData.span,
                "face": modelData.face,
                "iconSource": modelData.iconSource,
                "subtitle": modelData.subtitle,
                "minHeight": modelData.minHeight,
                "session": row.session
            })
            onLoaded: {
                item.toolRequested.connect(key => row.toolRequested(key))
                item.cardRequested.connect(type => row.cardRequested(type))
            }
        }
    }
}
