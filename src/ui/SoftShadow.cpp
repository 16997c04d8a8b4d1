#include "SoftShadow.h"

#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

const QString kProvider = QStringLiteral("quorvel-shadow");
// Sizes beyond these are no shadow the app draws; a source asking for one gets none.
constexpr qreal kMaxRadius = 512;
constexpr qreal kMaxBlur = 256;
constexpr int kMaxShape = 4096;

// The length of the shape inside a picture whose side stretches.
int stretchedShape(qreal cornerRadius, qreal blur) {
    return 2 * (SoftShadow::corner(cornerRadius, blur) - SoftShadow::margin(blur)) + 1;
}

// The shape's length along a side in the picture: 0 where the side stretches.
int shapeInPicture(qreal cornerRadius, qreal blur, qreal extent) {
    return extent >= stretchedShape(cornerRadius, blur) ? 0 : std::max(1, int(std::lround(extent)));
}

// `colour` (premultiplied) with its channels scaled by `by`/255, rounded as Qt's raster engine rounds.
QRgb scaled(QRgb colour, int by) {
    const auto channel = [by](uint value) {
        const uint product = value * uint(by) + 128;
        return (product + (product >> 8)) >> 8;
    };
    return qRgba(int(channel(uint(qRed(colour)))), int(channel(uint(qGreen(colour)))),
                 int(channel(uint(qBlue(colour)))), int(channel(uint(qAlpha(colour)))));
}

// How much of a pixel lies inside an edge running straight across it, 0 to 1: `inside` is how far the
// pixel's centre lies inside the edge, (`alongX`, `alongY`) the edge's normal (a unit vector).
qreal areaInside(qreal inside, qreal alongX, qreal alongY) {
    const qreal low = std::min(std::abs(alongX), std::abs(alongY)),
                high = std::max(std::abs(alongX), std::abs(alongY));
    const qreal depth = std::abs(inside);
    // Where the edge crosses two opposite sides of the pixel, the area grows with the distance; where it
    // cuts a corner off, with its square.
    if (depth <= (high - low) / 2)
        return 0.5 + inside / high;
    const qreal cut = std::max(0.0, (high + low) / 2 - depth);
    const qreal corner = low > 0 ? cut * cut / (2 * low * high) : 0;
    return inside > 0 ? 1 - corner : corner;
}

// Lays `fill` (premultiplied) over `image` inside `rect`, its corners rounded by `radius`, as Qt's raster
// engine lays a translucent antialiased fill, in the same steps of 1/255: whole pixels along the straight
// edges, which lie on whole pixels, and in a corner the part of a pixel inside the curve, taken as the
// tangent there (within a level at the radii of the app's shadows). Computed rather than painted: the engine
// hands every fill of more than about a hundred spans to its thread pool and waits for it, and for pictures
// this small starting and waking those threads cost several times the fill (1-3 ms a shadow instead of a few
// tenths, on the first frame).
void layOver(QImage &image, const QRect &rect, qreal radius, QRgb fill) {
    const QRect within = rect & image.rect();
    for (int y = within.top(); y <= within.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // How far the centres of the row's pixels lie beyond the straight part of the sides, into a corner.
        const qreal down =
            std::max(rect.top() + radius - (y + 0.5), (y + 0.5) - (rect.bottom() + 1 - radius));
        for (int x = within.left(); x <= within.right(); ++x) {
            const qreal across =
                std::max(rect.left() + radius - (x + 0.5), (x + 0.5) - (rect.right() + 1 - radius));
            int covered = 255;
            if (down > 0 && across > 0) {
                const qreal fromCentre = std::sqrt(across * across + down * down);
                covered =
                    int(255 * areaInside(radius - fromCentre, across / fromCentre, down / fromCentre) + 0.5);
            }
            if (covered == 0)
                continue;
            const QRgb over = covered == 255 ? fill : scaled(fill, covered);
            line[x] = over + scaled(line[x], 255 - qAlpha(over));
        }
    }
}

class Provider final : public QQuickImageProvider {
public:
    Provider() : QQuickImageProvider(QQuickImageProvider::Image) {}

    QImage requestImage(const QString &id, QSize *size, const QSize &) override {
        const std::optional<SoftShadow::Look> look = SoftShadow::parse(id);
        if (!look)
            return {};
        QImage image = SoftShadow::picture(*look);
        if (size)
            *size = image.size();
        return image;
    }
};

} // namespace

SoftShadow *SoftShadow::create(QQmlEngine *engine, QJSEngine *) {
    if (!engine->imageProvider(kProvider))
        engine->addImageProvider(kProvider, new Provider);
    return new SoftShadow(engine);
}

SoftShadow::SoftShadow(QQmlEngine *engine) : QObject(engine) {}

qreal SoftShadow::spread(int layer, qreal blur) {
    return blur * (1.25 * (layer + 1) / kLayers - 0.35);
}

qreal SoftShadow::layerAlpha(qreal alpha) {
    return 1 - std::pow(1 - std::clamp(alpha, 0.0, 1.0), 1.0 / kLayers);
}

int SoftShadow::margin(qreal blur) {
    // One point more than the outermost outline, for its smoothed edge.
    return int(std::ceil(std::max(0.0, spread(kLayers - 1, blur)))) + 1;
}

int SoftShadow::corner(qreal cornerRadius, qreal blur) {
    // An outline's corner curve ends `radius + spread` from its own edge, which lies `spread` outside the
    // shape's: `radius` inside the shape's edge, or at its own edge once its corners are square (an inner
    // outline whose spread is below -radius). The picture's edge lies `margin` outside the shape's.
    const qreal inside = std::max({cornerRadius, -spread(0, blur), 0.0});
    return margin(blur) + int(std::ceil(inside)) + 1;
}

int SoftShadow::border(qreal cornerRadius, qreal blur, qreal extent) {
    return shapeInPicture(cornerRadius, blur, extent) > 0 ? 0 : corner(cornerRadius, blur);
}

QUrl SoftShadow::sourceOf(qreal cornerRadius, qreal blur, const QColor &color, qreal width, qreal height) {
    return QUrl(QStringLiteral("image://%1/%2/%3/%4/%5/%6")
                    .arg(kProvider)
                    .arg(cornerRadius)
                    .arg(blur)
                    .arg(color.name(QColor::HexArgb).mid(1))
                    .arg(shapeInPicture(cornerRadius, blur, width))
                    .arg(shapeInPicture(cornerRadius, blur, height)));
}

std::optional<SoftShadow::Look> SoftShadow::parse(const QString &id) {
    const QStringList parts = id.split(u'/');
    if (parts.size() != 5)
        return std::nullopt;
    bool read[4] = {};
    Look look;
    look.cornerRadius = parts[0].toDouble(&read[0]);
    look.blur = parts[1].toDouble(&read[1]);
    look.color = QColor::fromString(u'#' + parts[2]);
    look.shape = QSize(parts[3].toInt(&read[2]), parts[4].toInt(&read[3]));
    const auto within = [](auto value, auto high) { return value >= 0 && value <= high; };
    if (!std::all_of(std::begin(read), std::end(read), [](bool ok) { return ok; }) || !look.color.isValid() ||
        !within(look.cornerRadius, kMaxRadius) || !within(look.blur, kMaxBlur) ||
        !within(look.shape.width(), kMaxShape) || !within(look.shape.height(), kMaxShape))
        return std::nullopt;
    return look;
}

QImage SoftShadow::picture(const Look &look) {
    const int edge = margin(look.blur);
    const int stretched = 2 * corner(look.cornerRadius, look.blur) + 1;
    const auto length = [&](int shape) { return shape > 0 ? shape + 2 * edge : stretched; };
    QImage image(length(look.shape.width()), length(look.shape.height()),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QColor layer = look.color;
    layer.setAlphaF(float(layerAlpha(look.color.alphaF())));
    const QRgb fill = qPremultiply(layer.rgba());
    const QRectF shape(edge, edge, image.width() - 2 * edge, image.height() - 2 * edge);
    for (int i = 0; i < kLayers; ++i) {
        const qreal by = spread(i, look.blur);
        const QRectF exact = shape.adjusted(-by, -by, by, by);
        if (exact.isEmpty())
            continue;
        // As a Qt Quick rectangle rounds its corners: at most half its shorter side.
        const qreal radius =
            std::min(std::max(0.0, look.cornerRadius + by), std::min(exact.width(), exact.height()) / 2);
        // Where the software renderer puts a rectangle's pixels: from the nearest pixel, over its length
        // rounded up.
        const QRect placed(QPoint(int(std::lround(exact.left())), int(std::lround(exact.top()))),
                           QSize(int(std::ceil(exact.width())), int(std::ceil(exact.height()))));
        layOver(image, placed, radius, fill);
    }
    return image;
}
