#include "RobotFrameItem.h"

#include <QDateTime>
#include <QHash>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGNode>
#include <QSGTexture>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <numeric>

// The item's node: the picture's image node, and the textures it shows, which the node owns so that they go
// with the node whenever the scene graph drops it. Behind the picture, the fast parts; behind them, the
// ground.
//
// It is a transform node (one that moves nothing) rather than a plain one: the software renderer places a
// node that joins the tree later (the arm's layer when the robot starts waving on screen) by the state it
// recorded for the parent, and it records that only for transform, clip and opacity nodes. Under a plain
// node the layer got no transform, opacity or clip at all, and the arm waved at the window's top left.
class RobotFrameNode : public QSGTransformNode {
public:
    explicit RobotFrameNode(QSGImageNode *image) : m_image(image) { appendChildNode(image); }
    // The image nodes (children) are destroyed after this; they do not own the textures.
    ~RobotFrameNode() override {
        delete m_texture;
        dropPictures();
        for (const Layer &part : m_parts)
            if (part.owned)
                delete part.texture;
        if (m_ground.owned)
            delete m_ground.texture;
    }
    void show(QSGTexture *texture, const QRectF &rect) {
        m_image->setTexture(texture);
        m_image->setRect(rect);
        delete m_texture;
        m_texture = texture;
    }
    QSizeF restSize() const { return m_image->rect().size(); }
    // The picture shown moves.
    void move(const QRectF &rect) {
        if (m_image->rect() != rect)
            m_image->setRect(rect);
    }
    // A fast part; a null texture takes it away. `owned`: the node deletes the texture once it is replaced;
    // otherwise it is one of the kept pictures.
    void showPart(int part, QQuickWindow *window, QSGTexture *texture, const QRectF &rect,
                  bool owned = true) {
        showLayer(m_parts[part], window, texture, rect, m_ground.node, owned);
    }
    // The ground, one of its kept pictures.
    void showGround(QQuickWindow *window, QSGTexture *texture, const QRectF &rect) {
        showLayer(m_ground, window, texture, rect, nullptr, false);
    }

    // Pictures painted once and shown again whenever their key comes back, for the device pixel ratio they
    // were painted at: a part's by its key, the ground's by the offset it was painted for (device pixels).
    QSGTexture *partPicture(int part, int key, qreal ratio) const {
        return ratio == m_picturesRatio ? m_partPictures[part].value(key) : nullptr;
    }
    QSGTexture *keepPartPicture(int part, int key, qreal ratio, QSGTexture *picture) {
        return keep(m_partPictures[part], key, ratio, picture);
    }
    QSGTexture *groundPicture(QPoint offset, qreal ratio) const {
        return ratio == m_picturesRatio ? m_groundPictures.value(offset) : nullptr;
    }
    QSGTexture *keepGroundPicture(QPoint offset, qreal ratio, QSGTexture *picture) {
        return keep(m_groundPictures, offset, ratio, picture);
    }
    // A picture shown goes with its layer.
    void dropPictures() {
        for (int part = 0; part < RobotFrameItem::kParts; ++part)
            drop(m_partPictures[part], m_parts[part]);
        drop(m_groundPictures, m_ground);
    }

private:
    struct Layer {
        QSGImageNode *node = nullptr;
        QSGTexture *texture = nullptr;
        bool owned = true;
    };
    // A layer behind the picture, right after `after` (or first).
    void showLayer(Layer &layer, QQuickWindow *window, QSGTexture *texture, const QRectF &rect,
                   QSGNode *after, bool owned = true) {
        if (!texture) {
            if (layer.node) {
                removeChildNode(layer.node);
                delete layer.node;
                layer.node = nullptr;
            }
        } else {
            // A node joins the tree with its picture: the software renderer reads it as the node is added.
            const bool added = !layer.node;
            if (added)
                layer.node = window->createImageNode();
            // Each change tells the renderer of the node again: a tick sets only what it changes.
            if (added || layer.node->texture() != texture)
                layer.node->setTexture(texture);
            if (added || layer.node->rect() != rect)
                layer.node->setRect(rect);
            if (added) {
                if (after)
                    insertChildNodeAfter(layer.node, after);
                else
                    prependChildNode(layer.node);
            }
        }
        if (layer.owned && layer.texture != texture)
            delete layer.texture;
        layer.texture = texture;
        layer.owned = owned;
    }

    template <typename Key>
    QSGTexture *keep(QHash<Key, QSGTexture *> &pictures, const Key &key, qreal ratio, QSGTexture *picture) {
        if (ratio != m_picturesRatio) {
            dropPictures();
            m_picturesRatio = ratio;
        }
        if (picture)
            pictures.insert(key, picture);
        return picture;
    }
    template <typename Key>
    static void drop(QHash<Key, QSGTexture *> &pictures, Layer &layer) {
        for (QSGTexture *picture : std::as_const(pictures)) {
            if (picture == layer.texture)
                layer.owned = true;
            else
                delete picture;
        }
        pictures.clear();
    }

    QSGImageNode *m_image;
    QSGTexture *m_texture = nullptr;
    std::array<Layer, RobotFrameItem::kParts> m_parts;
    Layer m_ground;
    std::array<QHash<int, QSGTexture *>, RobotFrameItem::kParts> m_partPictures;
    QHash<QPoint, QSGTexture *> m_groundPictures;
    qreal m_picturesRatio = 0;
};

// The steady clock of every item redrawing at a steady rate: it counts ticks of the full rate, and an item at
// a slower rate (a whole multiple of it) redraws on every n-th of them, so that the items of a screen,
// whatever their rates, redraw in the same frames. It wakes only on the ticks some item is due: every other
// one while only waving arms are on it, every fourth for idle robots alone. Main thread only.
class RobotFrameClock : public QObject {
public:
    static void join(RobotFrameItem *item, int intervalMs) {
        RobotFrameClock &clock = shared();
        clock.m_items.append({item, std::max(1, intervalMs / RobotMotion::kFullFrameMs)});
        clock.retime();
    }
    static void leave(RobotFrameItem *item) {
        RobotFrameClock &clock = shared();
        clock.m_items.removeIf([item](const Member &member) { return member.item == item; });
        clock.retime();
    }
    static int intervalMs() {
        const RobotFrameClock &clock = shared();
        return clock.m_timer.isActive() ? clock.m_timer.interval() : 0;
    }

private:
    struct Member {
        RobotFrameItem *item;
        int stride; // redraws on every stride-th tick
    };

    RobotFrameClock() {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_tick += m_step;
            // A tick may move an item to another rate, or off the clock.
            const QList<Member> members = m_items;
            for (const Member &member : members) {
                if (m_tick % member.stride != 0)
                    continue;
                const bool still = std::any_of(m_items.cbegin(), m_items.cend(), [&](const Member &m) {
                    return m.item == member.item && m.stride == member.stride;
                });
                if (still)
                    member.item->onTick();
            }
        });
    }
    // Wakes every `step` ticks, the greatest common divisor of the members' strides, on the ticks they share.
    void retime() {
        if (m_items.isEmpty()) {
            m_timer.stop();
            return;
        }
        int step = 0;
        for (const Member &member : std::as_const(m_items))
            step = std::gcd(step, member.stride);
        if (!m_timer.isActive())
            m_tick = 0;
        else if (step == m_step)
            return;
        m_tick -= m_tick % step;
        m_step = step;
        m_timer.start(step * RobotMotion::kFullFrameMs);
    }
    static RobotFrameClock &shared() {
        static RobotFrameClock *const clock = new RobotFrameClock;
        return *clock;
    }

    QTimer m_timer;
    QList<Member> m_items;
    qint64 m_tick = 0; // ticks of the full rate since the clock started
    int m_step = 1;
};

int RobotFrameItem::clockIntervalMs() {
    return RobotFrameClock::intervalMs();
}

RobotFrameItem::RobotFrameItem(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RobotFrameItem::onTick);
}

RobotFrameItem::~RobotFrameItem() {
    if (m_rateMs > 0)
        RobotFrameClock::leave(this);
}

void RobotFrameItem::setFrameTime(double t) {
    if (t == m_frameTime)
        return;
    m_frameTime = t;
    Q_EMIT frameTimeChanged();
    updateClock();
    update();
}

double RobotFrameItem::now() const {
    if (m_frameTime >= 0)
        return m_frameTime;
    if (m_moment >= 0)
        return m_moment;
    return RobotMotion::referenceSeconds(QDateTime::currentMSecsSinceEpoch());
}

// Everything one frame draws, and everything one tick compares, is of one moment. Read apart, the clock
// moves on between the offset, the rest and the parts, and a slow paint of the rest puts them on two sides
// of a blink's or an arm pose's edge: a frame of pieces that were never on screen together.
class RobotFrameItem::MomentHold {
public:
    explicit MomentHold(const RobotFrameItem *item) : m_item(item), m_held(item->m_moment < 0) {
        if (m_held)
            m_item->m_moment = m_item->now();
    }
    ~MomentHold() {
        if (m_held)
            m_item->m_moment = -1;
    }
    MomentHold(const MomentHold &) = delete;
    MomentHold &operator=(const MomentHold &) = delete;

private:
    const RobotFrameItem *m_item;
    bool m_held;
};

void RobotFrameItem::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        for (const QMetaObject::Connection &connection : std::as_const(m_windowConnections))
            disconnect(connection);
        m_windowConnections.clear();
        // The old window's scene graph drops the node.
        m_node = nullptr;
        m_frameDue = false;
        if (QQuickWindow *window = value.window) {
            const auto recheck = [this] { updateClock(); };
            m_windowConnections << connect(window, &QQuickWindow::afterSynchronizing, this,
                                           &RobotFrameItem::onSynchronized, Qt::DirectConnection)
                                << connect(
                                       window, &QQuickWindow::sceneGraphInvalidated, this,
                                       [this] {
                                           m_node = nullptr;
                                           m_frameDue = false;
                                       },
                                       Qt::DirectConnection)
                                << connect(window, &QWindow::visibilityChanged, this, recheck)
                                << connect(window, &QWindow::activeChanged, this, recheck)
                                // Exposure has no signal of its own; a window that comes back into view draws
                                // a frame, and a stopped clock looks again then.
                                << connect(window, &QQuickWindow::frameSwapped, this, [this] {
                                       if (!animating())
                                           updateClock();
                                   });
        }
    }
    if (change == ItemSceneChange || change == ItemVisibleHasChanged)
        updateClock();
}

RobotMotion::FrameContext RobotFrameItem::frameContext() const {
    RobotMotion::FrameContext context;
    context.pinned = m_frameTime >= 0;
    const QQuickWindow *w = window();
    context.itemVisible = isVisible() && w;
    context.windowShown = w && w->isVisible() && w->visibility() != QWindow::Minimized && w->isExposed();
    context.windowActive = w && w->isActive();
    return context;
}

void RobotFrameItem::schedule(int delayMs, RobotMotion::FrameDemand demand) {
    const bool wasRunning = animating();
    const int rateMs = delayMs >= 0 && demand != RobotMotion::FrameDemand::BlinkEdges ? delayMs : 0;
    if (rateMs != m_rateMs) {
        if (m_rateMs > 0)
            RobotFrameClock::leave(this);
        m_rateMs = rateMs;
        if (m_rateMs > 0)
            RobotFrameClock::join(this, m_rateMs);
    }
    if (delayMs >= 0 && rateMs == 0)
        m_timer.start(delayMs);
    else
        m_timer.stop();
    if (animating() != wasRunning)
        Q_EMIT animatingChanged();
}

void RobotFrameItem::updateClock() {
    const RobotMotion::FrameDemand demand = frameDemand();
    schedule(RobotMotion::nextFrameDelayMs(demand, frameContext(), now()), demand);
}

void RobotFrameItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

namespace {

QImage clearImage(const QSizeF &size, qreal devicePixelRatio) {
    const QSize pixels(int(std::ceil(size.width() * devicePixelRatio)),
                       int(std::ceil(size.height() * devicePixelRatio)));
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    return image;
}

QSGTexture *textureOf(QQuickWindow *window, const QImage &image) {
    if (image.isNull())
        return nullptr;
    QSGTexture *texture = window->createTextureFromImage(image, QQuickWindow::TextureHasAlphaChannel);
    texture->setFiltering(QSGTexture::Linear);
    return texture;
}

} // namespace

QImage RobotFrameItem::renderRest(qreal devicePixelRatio) {
    QImage image = clearImage(size(), devicePixelRatio);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(&painter);
    return image;
}

QImage RobotFrameItem::renderPart(int index, const QRect &part, qreal devicePixelRatio) {
    QImage image = clearImage(part.size(), devicePixelRatio);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-part.topLeft());
    paintPart(&painter, index);
    return image;
}

QImage RobotFrameItem::renderGround(const QRect &ground, qreal devicePixelRatio) {
    QImage image = clearImage(ground.size(), devicePixelRatio);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-ground.topLeft());
    paintGround(&painter);
    return image;
}

QImage RobotFrameItem::renderFrame(qreal devicePixelRatio) {
    // Drawn with the offset of now; the node keeps the one it shows.
    const MomentHold moment(this);
    const QPointF shown = m_offset;
    const auto restore = qScopeGuard([&] { m_offset = shown; });
    m_offset = restOffset(devicePixelRatio);
    const QImage rest = renderRest(devicePixelRatio);
    if (rest.isNull())
        return rest;
    // The rest first (the parts may follow it), then the ground and the parts under it, as the node shows
    // them.
    const QRect ground = groundRect();
    QImage image = clearImage(size(), devicePixelRatio);
    QPainter painter(&image);
    if (!ground.isEmpty())
        painter.drawImage(ground.topLeft(), renderGround(ground, devicePixelRatio));
    for (int index = 0; index < kParts; ++index) {
        if (const QRect part = partRect(index); !part.isEmpty())
            painter.drawImage(QPointF(part.topLeft()) + m_offset, renderPart(index, part, devicePixelRatio));
    }
    painter.drawImage(m_offset, rest);
    return image;
}

void RobotFrameItem::paintNode(RobotFrameNode *node, bool repaint) {
    const MomentHold moment(this);
    QQuickWindow *w = window();
    const qreal ratio = w->effectiveDevicePixelRatio();
    const QPointF offset = restOffset(ratio);
    const bool moved = offset != m_offset;
    m_offset = offset;
    // The picture is shown pixel for pixel, a fraction of a pixel larger than the item where its size is not
    // whole pixels (it is drawn in item coordinates all the same), and moved by whole pixels. Stretched by
    // that fraction, or moved by one, it would be blurred, and the software renderer would draw it, and its
    // part under every moving rectangle, through its slow filtered path rather than copy it.
    if (repaint || !restLooksAsPainted()) {
        QSGTexture *rest = textureOf(w, renderRest(ratio));
        if (!rest)
            return;
        node->show(rest, QRectF(offset, QSizeF(rest->textureSize()) / ratio));
    } else {
        node->move(QRectF(offset, node->restSize()));
    }
    if (repaint)
        node->dropPictures();
    // The ground follows the offset, which takes a few values as the body bobs: each is painted once.
    const QRect ground = groundRect();
    if (repaint || moved || ground.isEmpty()) {
        QSGTexture *picture = nullptr;
        if (!ground.isEmpty()) {
            const QPoint at = (offset * ratio).toPoint();
            picture = node->groundPicture(at, ratio);
            if (!picture)
                picture = node->keepGroundPicture(at, ratio, textureOf(w, renderGround(ground, ratio)));
        }
        node->showGround(w, picture, ground);
    }
    for (int index = 0; index < kParts; ++index) {
        const QRect part = partRect(index);
        const int key = part.isEmpty() ? -1 : partKey(index);
        m_shownPartKeys[index] = key;
        const QRectF at = QRectF(part).translated(offset);
        if (key < 0) {
            node->showPart(index, w, part.isEmpty() ? nullptr : textureOf(w, renderPart(index, part, ratio)),
                           at);
            continue;
        }
        // Each picture covers the part's whole rectangle: the node keeps its place, and the software renderer
        // redraws that one rectangle as before, which costs less than two smaller ones moving about.
        QSGTexture *picture = node->partPicture(index, key, ratio);
        if (!picture)
            picture = node->keepPartPicture(index, key, ratio, textureOf(w, renderPart(index, part, ratio)));
        node->showPart(index, w, picture, at, false);
    }
}

QSGNode *RobotFrameItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) {
    auto *node = static_cast<RobotFrameNode *>(oldNode);
    if (width() <= 0 || height() <= 0) {
        delete node;
        m_node = nullptr;
        return nullptr;
    }
    if (!node)
        node = new RobotFrameNode(window()->createImageNode());
    m_node = node;
    m_frameDue = false;
    paintNode(node, true);
    return node;
}

void RobotFrameItem::onSynchronized() {
    if (!m_frameDue)
        return;
    m_frameDue = false;
    if (m_node)
        paintNode(m_node, false);
}

bool RobotFrameItem::frameChanges() const {
    const MomentHold moment(this);
    for (int index = 0; index < kParts; ++index) {
        if (partRect(index).isEmpty())
            continue;
        if (const int key = partKey(index); key < 0 || key != m_shownPartKeys[index])
            return true;
    }
    return !restLooksAsPainted() || restOffset(window()->effectiveDevicePixelRatio()) != m_offset;
}

void RobotFrameItem::onTick() {
    if (m_node && window()) {
        // The picture moves; the item does not change. The node is brought up to now after the window's next
        // sync: the fast part repainted, the rest moved, and repainted only where more than its place
        // changed. A tick that would change nothing on screen asks for no frame.
        if (!m_frameDue && frameChanges()) {
            m_frameDue = true;
            window()->update();
        }
    } else {
        update();
    }
    updateClock();
}
