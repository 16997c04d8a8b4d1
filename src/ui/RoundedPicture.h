#pragma once

#include <QFuture>
#include <QGradient>
#include <QImage>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QSvgRenderer;

// A picture file (artwork, an icon, the brand mark) drawn into a rounded rectangle: scaled to fit the item or
// to fill it (cropped), its corners cut on every renderer, including the software one where layer masks draw
// nothing. An empty or unreadable source draws nothing and keeps the item's place.
//
// Each picture file is read once and shared by every item that shows it (the card and its detail sheet show
// the same icon); it is freed with the last item that shows it. The item draws the picture once at the size
// shown, in device pixels, and hands that drawing to the scene graph as its texture: the one rendered copy,
// drawn again only when the size, the picture or its cut changes.
//
// Large vector art that a screen shows at its start (the guest home's hero) names a `drawingCache`: its
// drawing at the size shown is then kept in the app's cache folder, and the next start at that size reads
// that file and shows its pixels instead of drawing the art again. The entry is keyed on the art's bytes and
// everything the drawing depends on (size in device pixels, fit or fill, radius, the Qt that drew it), so a
// changed picture or size draws anew; its pixels are checked against the digest stored with them, so a
// damaged entry draws anew too; a process writes an item's entry at most once, so resizing the window
// does not write a file per frame. The entry is read and checked on a worker thread as soon as the item is
// made, while the rest of its screen is still being made, and the first frame only takes what was read.
//
// A `shade` (gradient stops from top to bottom, each {"position", "color"}) is drawn over the picture as
// part of its drawing, cut as the picture is: the hero's darkening behind its text then comes from the cache
// with the art instead of being painted over it at every start. Without a picture the shade is drawn alone.
class RoundedPicture : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool fill READ fill WRITE setFill NOTIFY fillChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(QString drawingCache READ drawingCache WRITE setDrawingCache NOTIFY drawingCacheChanged)
    Q_PROPERTY(QVariantList shade READ shade WRITE setShade NOTIFY shadeChanged)

public:
    explicit RoundedPicture(QQuickItem *parent = nullptr);

    // Where a picture of `image` size lands in a frame of `frame` size: centred, scaled to fit inside it, or
    // scaled to cover it (the overhang is cut off).
    static QRectF placement(const QSizeF &image, const QSizeF &frame, bool fill);

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool fill() const { return m_fill; }
    void setFill(bool fill);
    bool loaded() const { return !m_naturalSize.isEmpty(); }
    QString drawingCache() const { return m_drawingCache; }
    void setDrawingCache(const QString &name);
    QVariantList shade() const;
    void setShade(const QVariantList &stops);

    // Where cached drawings are kept: "pictures" in the app's cache folder unless set (tests).
    static QString drawingCacheFolder();
    static void setDrawingCacheFolder(const QString &folder);
    // The digest a cached drawing's header holds of its pixels.
    static QByteArray drawingDigest(const QImage &drawing);

    // The picture as the item shows it at `ratio` device pixels per point: cut to the item and its corners,
    // (size * ratio) pixels, premultiplied; null when there is nothing to show.
    QImage rendered(qreal ratio);

    // A read picture: vector art, or a raster image for other formats. Vector art is parsed on its first
    // drawing: an item whose drawing comes from the cache needs only the size its file declares.
    struct Picture {
        QByteArray vector; // the art's file, when it is vector art
        QImage image;
        QSizeF size; // natural size; empty when the file could not be read
        bool isVector() const { return !vector.isEmpty(); }
        // The parsed art; null when it is not vector art or does not parse.
        QSvgRenderer *renderer() const;
        bool parsed() const { return m_renderer != nullptr; }
        ~Picture();

    private:
        mutable std::unique_ptr<QSvgRenderer> m_renderer;
    };
    // The size an SVG file's root element declares in plain numbers or pixels (its `width` and `height`,
    // rounded as the art's parser rounds them); empty when it declares none that way.
    static QSizeF declaredSize(const QByteArray &svg);
    // The picture of a file, read on first use and shared while anyone holds it; null when unreadable.
    static std::shared_ptr<const Picture> picture(const QString &path);
    // How many read pictures are held now.
    static int picturesHeld();

Q_SIGNALS:
    void sourceChanged();
    void radiusChanged();
    void fillChanged();
    void loadedChanged();
    void drawingCacheChanged();
    void shadeChanged();

protected:
    void componentComplete() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    // The shown drawing no longer matches: drawn again at the next frame.
    void redraw();
    QString localPath() const;
    // Draws the picture, cut to the item and its corners, into `painter` at the item's size.
    void draw(QPainter *painter) const;
    // An entry of the cache folder as read from its file: the key it was stored under and its pixels, null
    // when the file is missing, not an entry, cut short or damaged.
    struct KeptDrawing {
        QByteArray key;
        QImage pixels;
    };
    static KeptDrawing readDrawing(const QString &path);
    QString drawingPath() const;
    // The cached drawing for `key` of `pixels`, or a null image: the entry read ahead if there is one (its
    // first use only), the file otherwise.
    QImage cachedDrawing(const QByteArray &key, const QSize &pixels);
    void storeDrawing(const QByteArray &key, const QImage &drawing);
    QByteArray drawingKey(const QSize &pixels) const;

    QUrl m_source;
    qreal m_radius = 0;
    bool m_fill = false;
    QSizeF m_naturalSize;
    std::shared_ptr<const Picture> m_picture;
    QString m_drawingCache;
    QGradientStops m_shade;
    bool m_drawingStored = false;
    QFuture<KeptDrawing> m_readAhead;
    bool m_drawingStale = true;
};
