#include "SoftShadow.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace {

const QString kProvider = QStringLiteral("quorvel-shadow");
// Sizes beyond these are no shadow the app draws; a source asking for one gets none.
constexpr qreal kMaxRadius = 512;
constexpr qreal kMaxBlur = 256;
constexpr int kMaxShape = 4096;

// How many outlines make the shadow.
constexpr int kLayers = 8;

// How far outline `layer` (0 the innermost) lies outside the shape's edge; the first ones lie inside it.
qreal spread(int layer, qreal blur) {
    return blur * (1.25 * (layer + 1) / kLayers - 0.35);
}

// x * a / 255 for each channel of a premultiplied pixel, rounded as Qt's raster engine rounds it.
QRgb byteMul(QRgb x, uint a) {
    uint redBlue = (x & 0xff00ff) * a;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint alphaGreen = ((x >> 8) & 0xff00ff) * a;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return alphaGreen | redBlue;
}

// The opacity of one outline such that all of them over each other make `alpha`.
qreal layerAlpha(qreal alpha) {
    return 1 - std::pow(1 - std::clamp(alpha, 0.0, 1.0), 1.0 / kLayers);
}

// The length of the shape inside a picture whose side stretches.
int stretchedShape(qreal cornerRadius, qreal blur) {
    return 2 * (SoftShadow::corner(cornerRadius, blur) - SoftShadow::margin(blur)) + 1;
}

// The shape's length along a side in the picture: 0 where the side stretches.
int shapeInPicture(qreal cornerRadius, qreal blur, qreal extent) {
    return extent >= stretchedShape(cornerRadius, blur) ? 0 : std::max(1, int(std::lround(extent)));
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

bool SoftShadow::smooth() {
    return !qFuzzyCompare(qGuiApp->devicePixelRatio(), 1.0);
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
    if (image.isNull())
        return image;
    struct Outline {
        float left, top, right, bottom, radius;
    };
    QVarLengthArray<Outline, kLayers> outlines;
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
        const QRectF placed(QPointF(std::round(exact.left()), std::round(exact.top())),
                            QSizeF(std::ceil(exact.width()), std::ceil(exact.height())));
        outlines.append({float(placed.left()), float(placed.top()), float(placed.right()),
                         float(placed.bottom()), float(radius)});
    }
    QColor layer = look.color;
    layer.setAlphaF(float(layerAlpha(look.color.alphaF())));
    const QRgb color = qPremultiply(layer.rgba());

    // Each outline is laid over the pixel by how much of the pixel it covers, worked out here: painting the
    // eight antialiased outlines with QPainter took about a millisecond a picture, most of it the raster
    // engine handing the small fills to its thread pool, and a screen's first frame asks for every look it
    // shows. Along a straight side the cover is the overlap of pixel and outline, at a round corner it
    // follows the distance of the pixel's centre from the curve. The outlines are blended as the raster
    // engine blends a translucent fill (8-bit premultiplied, with its rounding), so the picture stays within
    // two levels of the outlines painted one by one.
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const float top = float(y), middleY = top + 0.5f;
        for (int x = 0; x < image.width(); ++x) {
            const float left = float(x), middleX = left + 0.5f;
            QRgb pixel = 0;
            for (const Outline &outline : outlines) {
                const float r = outline.radius;
                const float cornerX = std::clamp(middleX, outline.left + r, outline.right - r);
                const float cornerY = std::clamp(middleY, outline.top + r, outline.bottom - r);
                float cover;
                if (r > 0 && cornerX != middleX && cornerY != middleY) {
                    const float dx = middleX - cornerX, dy = middleY - cornerY;
                    cover = std::clamp(r + 0.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                } else {
                    cover = std::clamp(std::min(left + 1, outline.right) - std::max(left, outline.left), 0.0f,
                                       1.0f) *
                            std::clamp(std::min(top + 1, outline.bottom) - std::max(top, outline.top), 0.0f,
                                       1.0f);
                }
                const uint coverage = uint(cover * 255 + 0.5f);
                if (coverage == 0)
                    continue;
                const QRgb source = coverage == 255 ? color : byteMul(color, coverage);
                pixel = source + byteMul(pixel, 255 - qAlpha(source));
            }
            line[x] = pixel;
        }
    }
    return image;
}
