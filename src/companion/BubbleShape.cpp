#include "BubbleShape.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

BubbleShape::BubbleShape(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    setAntialiasing(true);
}

void BubbleShape::repaint() {
    m_pictureDirty = true;
    update();
}

void BubbleShape::setRadius(qreal &field, qreal radius) {
    if (radius == field)
        return;
    field = radius;
    Q_EMIT shapeChanged();
    repaint();
}

void BubbleShape::setFillColor(const QColor &color) {
    if (color == m_fillColor)
        return;
    m_fillColor = color;
    Q_EMIT fillChanged();
    repaint();
}

void BubbleShape::setFillColorEnd(const QColor &color) {
    if (color == m_fillColorEnd)
        return;
    m_fillColorEnd = color;
    Q_EMIT fillChanged();
    repaint();
}

void BubbleShape::setStrokeColor(const QColor &color) {
    if (color == m_strokeColor)
        return;
    m_strokeColor = color;
    Q_EMIT strokeColorChanged();
    repaint();
}

void BubbleShape::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A new height only stretches the picture, unless the bubble is short enough to be painted whole.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

qreal BubbleShape::cornerExtent() const {
    const qreal limit = std::min(width(), height()) / 2;
    const qreal largest = std::max({m_topLeft, m_topRight, m_bottomLeft, m_bottomRight, 0.0});
    return std::ceil(std::min(largest, limit));
}

namespace {

// The bubble's picture and the three parts that draw it: the corners at the top, one row of pixels stretched
// over the middle and the corners at the bottom (or the whole picture in the first part, the others empty).
// Each part maps its own rows of the picture's pixels to its own span of the item in points, which every
// scene graph backend draws alike. A nine-patch node's margins served the software renderer both as pixels
// of the picture and as points of the item: at two pixels a point it drew the top corners twice as tall,
// and the bottom ones over them, a second arc inside each top corner.
class BubbleNode : public QSGNode {
public:
    explicit BubbleNode(QQuickWindow *window) {
        for (QSGImageNode *&part : parts) {
            part = window->createImageNode();
            part->setFiltering(QSGTexture::Nearest);
            appendChildNode(part);
        }
    }
    // The parts draw `next` from now on; the texture they drew before goes.
    void setTexture(QSGTexture *next) {
        for (QSGImageNode *part : parts)
            part->setTexture(next);
        texture.reset(next);
    }
    // Part `index` draws the picture's pixel rows from `firstRow` on, `rows` of them, over `height` points
    // from `y`.
    void place(int index, qreal y, qreal height, int firstRow, int rows, const QSize &picture, qreal ratio) {
        QSGImageNode *part = parts[size_t(index)];
        part->setRect(QRectF(0, y, picture.width() / ratio, std::max(0.0, height)));
        part->setSourceRect(QRectF(0, firstRow, picture.width(), std::max(0, rows)));
    }

    std::unique_ptr<QSGTexture> texture;
    std::array<QSGImageNode *, 3> parts{};
};

// The pixels that hold `points` at `ratio`, the last one partly covered where the points end inside it; a
// product a rounding error above a whole number is that number.
int pixelsFor(qreal points, qreal ratio) {
    return int(std::ceil(points * ratio - 1e-6));
}

} // namespace

QSGNode *BubbleShape::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<BubbleNode *>(old);
    const QSizeF size(width(), height());
    if (size.isEmpty() || !window()) {
        delete node;
        m_pictureDirty = true;
        return nullptr;
    }
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const qreal corner = cornerExtent();
    // Taller than the corners and a row between them: a row in the middle of the picture stretches. The
    // picture is then as tall as whole pixels make it, so that its bottom edge, drawn at the bubble's bottom,
    // is where the outline is.
    const bool stretched = size.height() > 2 * corner + 2;
    const QSizeF picture(size.width(), stretched ? pixelsFor(2 * corner + 1, ratio) / ratio : size.height());
    if (!node) {
        node = new BubbleNode(window());
        m_pictureDirty = true;
    }
    if (m_pictureDirty || picture != m_paintedSize || ratio != m_paintedRatio) {
        node->setTexture(window()->createTextureFromImage(paintPicture(picture, ratio)));
        m_paintedSize = picture;
        m_paintedRatio = ratio;
        m_pictureDirty = false;
    }
    // The picture's whole pixels: its edge stays where the outline is, at the item's own size.
    const int rows = m_pictureSize.height();
    if (!stretched) {
        node->place(0, 0, rows / ratio, 0, rows, m_pictureSize, ratio);
        node->place(1, 0, 0, 0, 0, m_pictureSize, ratio);
        node->place(2, 0, 0, 0, 0, m_pictureSize, ratio);
    } else {
        // The row that stretches lies in the middle of the straight stretch between the corners.
        const int middle = int(std::floor((corner + 0.5) * ratio));
        const qreal top = middle / ratio, bottom = (rows - middle - 1) / ratio;
        node->place(0, 0, top, 0, middle, m_pictureSize, ratio);
        node->place(1, top, size.height() - top - bottom, middle, 1, m_pictureSize, ratio);
        node->place(2, size.height() - bottom, bottom, middle + 1, rows - middle - 1, m_pictureSize, ratio);
    }
    return node;
}

QPainterPath BubbleShape::outline(const QSizeF &size, qreal topLeft, qreal topRight, qreal bottomRight,
                                  qreal bottomLeft) {
    const qreal w = size.width(), h = size.height();
    const auto clamp = [w, h](qreal r) { return std::max(0.0, std::min({r, w / 2, h / 2})); };
    const qreal tl = clamp(topLeft), tr = clamp(topRight), br = clamp(bottomRight), bl = clamp(bottomLeft);
    // Clockwise from the end of the top-left corner, each corner a quarter circle; the path ends where it
    // began.
    QPainterPath path;
    path.moveTo(tl, 0);
    path.lineTo(w - tr, 0);
    path.arcTo(QRectF(w - 2 * tr, 0, 2 * tr, 2 * tr), 90, -90);
    path.lineTo(w, h - br);
    path.arcTo(QRectF(w - 2 * br, h - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(bl, h);
    path.arcTo(QRectF(0, h - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(0, tl);
    path.arcTo(QRectF(0, 0, 2 * tl, 2 * tl), 180, -90);
    return path;
}

QImage BubbleShape::paintPicture(const QSizeF &size, qreal ratio) {
    ++m_paints;
    QImage image(QSize(pixelsFor(size.width(), ratio), pixelsFor(size.height(), ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    m_pictureSize = image.size();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_fillColorEnd.isValid()) {
        QLinearGradient gradient(0, 0, size.width(), 0);
        gradient.setColorAt(0, m_fillColor);
        gradient.setColorAt(1, m_fillColorEnd);
        painter.setBrush(gradient);
    } else if (m_fillColor.alpha() > 0) {
        painter.setBrush(m_fillColor);
    } else {
        painter.setBrush(Qt::NoBrush);
    }
    // A hairline like a path's stroke: one unit wide, centred on the outline.
    if (m_strokeColor.alpha() > 0)
        painter.setPen(QPen(m_strokeColor, 1));
    else
        painter.setPen(Qt::NoPen);
    // The corners as the bubble's own size cuts them, however short the picture is.
    const qreal limit = std::min(width(), height()) / 2;
    const auto cut = [limit](qreal radius) { return std::min(radius, limit); };
    painter.drawPath(outline(size, cut(m_topLeft), cut(m_topRight), cut(m_bottomRight), cut(m_bottomLeft)));
    painter.end();
    return image;
}
