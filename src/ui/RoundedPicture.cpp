#include "RoundedPicture.h"

#include "AtomicFile.h"
#include "UiLogging.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace {
// Read pictures by path, held by the items showing them.
QHash<QString, std::weak_ptr<const RoundedPicture::Picture>> &heldPictures() {
    static QHash<QString, std::weak_ptr<const RoundedPicture::Picture>> pictures;
    return pictures;
}
QString &cacheFolderOverride() {
    static QString folder;
    return folder;
}

// A cached drawing: this magic, the 20-byte key, width and height (32 bits each, little-endian), the CRC-32
// of the pixels (little-endian), then the premultiplied ARGB pixels row by row.
constexpr char kDrawingMagic[8] = {'Q', 'V', 'L', 'D', 'R', 'A', 'W', '3'};
constexpr qsizetype kKeySize = 20;
constexpr qsizetype kSizeAt = sizeof(kDrawingMagic) + kKeySize;
constexpr qsizetype kDigestAt = kSizeAt + 8;
// The digest is there to find a damaged entry (a disk error, a half-written copy, another program writing
// over it), not a forged one: whoever can write the cache folder can write a matching digest too. A CRC is
// made for that, and the entry is checked on every start before its first frame: over the guest home's
// hero (1.9 MB) it takes a quarter of the time MD4, the quickest cryptographic digest at hand, took.
constexpr qsizetype kDigestSize = 4;
constexpr qsizetype kHeaderSize = kDigestAt + kDigestSize;
} // namespace

RoundedPicture::Picture::~Picture() = default;

QSvgRenderer *RoundedPicture::Picture::renderer() const {
    if (!m_renderer && isVector()) {
        m_renderer = std::make_unique<QSvgRenderer>(vector);
        if (!m_renderer->isValid())
            m_renderer.reset();
    }
    return m_renderer.get();
}

QSizeF RoundedPicture::declaredSize(const QByteArray &svg) {
    QXmlStreamReader reader(svg);
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
    if (!reader.isStartElement() || reader.name() != QLatin1String("svg"))
        return {};
    const auto length = [&](QLatin1String name) {
        QStringView value = reader.attributes().value(name).trimmed();
        if (value.endsWith(QLatin1String("px")))
            value.chop(2);
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok && number > 0 ? number : 0.0;
    };
    const QSize size(qRound(length(QLatin1String("width"))), qRound(length(QLatin1String("height"))));
    return size.isEmpty() ? QSizeF() : QSizeF(size);
}

std::shared_ptr<const RoundedPicture::Picture> RoundedPicture::picture(const QString &path) {
    if (path.isEmpty())
        return nullptr;
    auto &pictures = heldPictures();
    if (auto held = pictures.value(path).lock())
        return held;
    auto read = std::make_shared<Picture>();
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            read->vector = file.readAll();
        read->size = declaredSize(read->vector);
        // Art that declares its size some other way is parsed now, for the size the parser gives it.
        if (read->size.isEmpty() && read->renderer())
            read->size = read->renderer()->defaultSize();
    } else {
        read->image = QImageReader(path).read();
        read->size = read->image.size();
    }
    if (read->size.isEmpty())
        return nullptr;
    // Forget entries whose pictures are gone, so the table does not grow with every file ever shown.
    for (auto it = pictures.begin(); it != pictures.end();)
        it = it->expired() ? pictures.erase(it) : std::next(it);
    pictures.insert(path, read);
    return read;
}

int RoundedPicture::picturesHeld() {
    int held = 0;
    for (const auto &picture : std::as_const(heldPictures()))
        held += picture.expired() ? 0 : 1;
    return held;
}

RoundedPicture::RoundedPicture(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

void RoundedPicture::redraw() {
    m_drawingStale = true;
    update();
}

void RoundedPicture::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        redraw();
}

void RoundedPicture::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged)
        redraw();
}

QRectF RoundedPicture::placement(const QSizeF &image, const QSizeF &frame, bool fill) {
    if (image.isEmpty() || frame.isEmpty())
        return {};
    const qreal sx = frame.width() / image.width();
    const qreal sy = frame.height() / image.height();
    const qreal scale = fill ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF size = image * scale;
    return QRectF(QPointF((frame.width() - size.width()) / 2, (frame.height() - size.height()) / 2), size);
}

void RoundedPicture::setSource(const QUrl &source) {
    if (m_source == source)
        return;
    const bool wasLoaded = loaded();
    m_source = source;
    m_picture = picture(localPath());
    m_naturalSize = m_picture ? m_picture->size : QSizeF();
    Q_EMIT sourceChanged();
    if (loaded() != wasLoaded)
        Q_EMIT loadedChanged();
    redraw();
}

void RoundedPicture::setRadius(qreal radius) {
    if (qFuzzyCompare(m_radius + 1, radius + 1))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    redraw();
}

void RoundedPicture::setFill(bool fill) {
    if (m_fill == fill)
        return;
    m_fill = fill;
    Q_EMIT fillChanged();
    redraw();
}

QString RoundedPicture::localPath() const {
    if (m_source.scheme() == QLatin1String("qrc"))
        return u':' + m_source.path();
    if (m_source.isLocalFile())
        return m_source.toLocalFile();
    return {};
}

void RoundedPicture::setDrawingCache(const QString &name) {
    if (m_drawingCache == name)
        return;
    m_drawingCache = name;
    m_drawingStored = false;
    m_readAhead = {};
    Q_EMIT drawingCacheChanged();
    redraw();
}

QVariantList RoundedPicture::shade() const {
    QVariantList stops;
    for (const QGradientStop &stop : m_shade)
        stops.append(
            QVariantMap{{QStringLiteral("position"), stop.first}, {QStringLiteral("color"), stop.second}});
    return stops;
}

void RoundedPicture::setShade(const QVariantList &stops) {
    QGradientStops shade;
    for (const QVariant &stop : stops) {
        const QVariantMap entry = stop.toMap();
        shade.append({std::clamp(entry.value(QStringLiteral("position")).toReal(), 0.0, 1.0),
                      entry.value(QStringLiteral("color")).value<QColor>()});
    }
    if (shade == m_shade)
        return;
    m_shade = shade;
    Q_EMIT shadeChanged();
    redraw();
}

QString RoundedPicture::drawingCacheFolder() {
    if (!cacheFolderOverride().isEmpty())
        return cacheFolderOverride();
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/pictures");
}

void RoundedPicture::setDrawingCacheFolder(const QString &folder) {
    cacheFolderOverride() = folder;
}

QByteArray RoundedPicture::drawingKey(const QSize &pixels) const {
    if (!m_picture || !m_picture->isVector())
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(m_picture->vector);
    // Another Qt may draw the same art differently (its vector renderer, its rasteriser).
    hash.addData(QByteArrayView(qVersion()));
    for (const QGradientStop &stop : m_shade)
        hash.addData(
            QStringLiteral("shade %1 %2 ").arg(stop.first, 0, 'g', 10).arg(stop.second.rgba64()).toUtf8());
    hash.addData(QStringLiteral("%1x%2 %3x%4 fill=%5 radius=%6")
                     .arg(pixels.width())
                     .arg(pixels.height())
                     .arg(width(), 0, 'g', 10)
                     .arg(height(), 0, 'g', 10)
                     .arg(m_fill ? 1 : 0)
                     .arg(m_radius, 0, 'g', 10)
                     .toUtf8());
    return hash.result();
}

QByteArray RoundedPicture::drawingDigest(const QImage &drawing) {
    const auto crc =
        quint32(crc32_z(crc32_z(0, nullptr, 0), drawing.constBits(), size_t(drawing.sizeInBytes())));
    QByteArray digest(kDigestSize, Qt::Uninitialized);
    qToLittleEndian<quint32>(crc, digest.data());
    return digest;
}

QString RoundedPicture::drawingPath() const {
    return drawingCacheFolder() + u'/' + m_drawingCache + QStringLiteral(".drawing");
}

RoundedPicture::KeptDrawing RoundedPicture::readDrawing(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(kHeaderSize);
    if (header.size() != kHeaderSize || !header.startsWith(QByteArray(kDrawingMagic, sizeof(kDrawingMagic))))
        return {};
    const QSize pixels(qFromLittleEndian<qint32>(header.constData() + kSizeAt),
                       qFromLittleEndian<qint32>(header.constData() + kSizeAt + 4));
    const qint64 rowBytes = qint64(pixels.width()) * 4;
    if (pixels.isEmpty() || file.size() != kHeaderSize + rowBytes * pixels.height())
        return {};
    // Read into memory, never shown from a mapping of the file: a file that another process cuts short while
    // it is mapped takes this process down (SIGBUS) at the next frame that reads it.
    QImage drawing(pixels, QImage::Format_ARGB32_Premultiplied);
    if (drawing.isNull() || drawing.bytesPerLine() != rowBytes)
        return {};
    if (file.read(reinterpret_cast<char *>(drawing.bits()), drawing.sizeInBytes()) != drawing.sizeInBytes())
        return {};
    // The header matches but the pixels may not be what was stored: such an entry is drawn again rather
    // than shown as noise at every start (and the new drawing replaces it).
    if (drawingDigest(drawing) != header.mid(kDigestAt, kDigestSize))
        return {};
    return {header.mid(sizeof(kDrawingMagic), kKeySize), drawing};
}

void RoundedPicture::componentComplete() {
    QQuickItem::componentComplete();
    // Reading and checking an entry (megabytes for a full-width hero) would otherwise hold up the first
    // frame; here it runs beside the making of the rest of the screen.
    if (!m_drawingCache.isEmpty())
        m_readAhead = QtConcurrent::run(&RoundedPicture::readDrawing, drawingPath());
}

QImage RoundedPicture::cachedDrawing(const QByteArray &key, const QSize &pixels) {
    // What was read ahead serves the first drawing only: a later one (the window resized) reads the file as
    // it is then. Waiting for an unstarted read runs it here.
    const KeptDrawing kept = m_readAhead.isValid() ? m_readAhead.result() : readDrawing(drawingPath());
    m_readAhead = {};
    return kept.key == key && kept.pixels.size() == pixels ? kept.pixels : QImage();
}

void RoundedPicture::storeDrawing(const QByteArray &key, const QImage &drawing) {
    m_drawingStored = true;
    if (drawing.bytesPerLine() != drawing.width() * 4)
        return;
    char size[8];
    qToLittleEndian<qint32>(drawing.width(), size);
    qToLittleEndian<qint32>(drawing.height(), size + 4);
    // A cache: a refused write only means drawing the art again next time, but the entry it would replace
    // stays whole.
    AtomicFile::write(
        drawingPath(),
        {QByteArrayView(kDrawingMagic, sizeof(kDrawingMagic)), key, QByteArrayView(size, sizeof(size)),
         drawingDigest(drawing),
         QByteArrayView(reinterpret_cast<const char *>(drawing.constBits()), drawing.sizeInBytes())},
        lcUi());
}

QImage RoundedPicture::rendered(qreal ratio) {
    const QSize pixels = (size() * ratio).toSize();
    if ((!m_picture && m_shade.isEmpty()) || pixels.isEmpty())
        return {};
    const QByteArray key =
        m_picture && m_picture->isVector() && !m_drawingCache.isEmpty() ? drawingKey(pixels) : QByteArray();
    QImage drawing = key.isEmpty() ? QImage() : cachedDrawing(key, pixels);
    if (drawing.isNull()) {
        drawing = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        drawing.fill(Qt::transparent);
        QPainter painter(&drawing);
        painter.scale(ratio, ratio);
        draw(&painter);
        painter.end();
        if (!m_drawingStored && !key.isEmpty())
            storeDrawing(key, drawing);
    }
    drawing.setDevicePixelRatio(ratio);
    return drawing;
}

QSGNode *RoundedPicture::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<QSGImageNode *>(old);
    QQuickWindow *shownIn = window();
    const qreal ratio = shownIn ? shownIn->effectiveDevicePixelRatio() : 1.0;
    if (m_drawingStale || !node) {
        m_drawingStale = false;
        const QImage drawing = shownIn ? rendered(ratio) : QImage();
        if (drawing.isNull()) {
            delete node;
            return nullptr;
        }
        if (!node) {
            node = shownIn->createImageNode();
            node->setOwnsTexture(true); // and lets go of the one it had when given the next
            node->setFiltering(QSGTexture::Linear);
        }
        node->setTexture(shownIn->createTextureFromImage(drawing, QQuickWindow::TextureHasAlphaChannel));
    }
    node->setRect(boundingRect());
    return node;
}

void RoundedPicture::draw(QPainter *painter) const {
    const QRectF target =
        m_picture ? placement(m_naturalSize, size(), m_fill) : QRectF(QPointF(0, 0), size());
    const QRectF shown = QRectF(QPointF(0, 0), size()).intersected(target);
    if (shown.isEmpty())
        return;
    const qreal r = std::clamp<qreal>(m_radius, 0, std::min(shown.width(), shown.height()) / 2);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipRect(shown);
    if (m_picture && m_picture->isVector()) {
        if (QSvgRenderer *art = m_picture->renderer())
            art->render(painter, target);
    } else if (m_picture) {
        painter->drawImage(target, m_picture->image);
    }
    if (!m_shade.isEmpty()) {
        QLinearGradient shade(shown.topLeft(), shown.bottomLeft());
        shade.setStops(m_shade);
        painter->fillRect(shown, shade);
    }
    if (r > 0) {
        // The corners are cleared with an antialiased edge (a clip path would leave them jagged).
        QPainterPath outside;
        outside.addRect(shown);
        QPainterPath rounded;
        rounded.addRoundedRect(shown, r, r);
        painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter->fillPath(outside.subtracted(rounded), Qt::black);
    }
    painter->restore();
}
