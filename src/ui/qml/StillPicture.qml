import QtQuick

// On the software renderer, a still picture of `shapes` shown in their place, taken again whenever their size
// or `look` (what else their picture depends on: colours, radii) changes; the shapes hide while it shows
// (`visible: !picture.shown` on them). The robots redraw many times a second, and each redraw repaints what
// lies under them: then one picture, rather than a dozen translucent shapes of which the software renderer
// redraws the curved ones whole, every time. On other renderers no picture is taken.
//
// The picture is drawn unsmoothed. At full size it covers the window's pixels one for one, so smoothing would
// change nothing but the way it is drawn: through the renderer's filtered path, a few times slower, under
// every redraw. `reduction` takes it at that fraction of the shapes' size and draws it scaled up, for shapes
// with no edge or detail (a soft glow): it holds a fraction of the pixels, and a glow changes by less than a
// level of colour over so few pixels, so that unsmoothed it looks the same.
Image {
    id: picture

    required property Item shapes
    property var look: []
    property int reduction: 1

    readonly property bool still: GraphicsInfo.api === GraphicsInfo.Software
    readonly property bool shown: still && status === Image.Ready
    readonly property var taking: [shapes.width, shapes.height, reduction, look]
    property var taken: null

    function retake() {
        if (!still || !shapes.Window.window || shapes.width <= 0 || shapes.height <= 0)
            return;
        const done = result => { taken = result; source = result.url };
        if (reduction > 1)
            shapes.grabToImage(done, Qt.size(Math.ceil(shapes.width / reduction),
                                             Math.ceil(shapes.height / reduction)));
        else // at the window's own pixel ratio, which a size given here would leave out
            shapes.grabToImage(done);
    }

    x: shapes.x
    y: shapes.y
    width: shapes.width
    height: shapes.height
    visible: shown
    cache: false
    smooth: false
    // Loaded, the picture is the image's own; the grab's copy goes.
    onStatusChanged: if (status === Image.Ready) taken = null
    onTakingChanged: {
        source = "";
        Qt.callLater(retake);
    }
    Component.onCompleted: Qt.callLater(retake)
}
