/*
 * Places a popup in the window's popup layer by z: it finds the layer item that hosts the popup's
 * parent, caps the z beneath the lowest visible blocker above that host, and takes one step above
 * the highest other open popup under that cap.
 */
#include "PopupStacking.h"

#include <algorithm>
#include <limits>

QQuickItem *PopupStacking::popupItem(const QObject *popup) {
    const auto *content = popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
    return content ? content->parentItem() : nullptr;
}

QQuickItem *PopupStacking::hostIn(const QQuickItem *item, const QQuickItem *layer) {
    if (!layer)
        return nullptr;
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        // The ancestor whose parent is the layer is the popup item; the walk starts at `item`
        // itself, so a child of the layer is its own host.
        if (at->parentItem() == layer)
            return const_cast<QQuickItem *>(at);
    }
    return nullptr;
}

QObject *PopupStacking::popupOf(const QQuickItem *item) {
    QObject *owner = item ? item->parent() : nullptr;
    return owner && popupItem(owner) == item ? owner : nullptr;
}

bool PopupStacking::drawnAbove(const QQuickItem *item, const QQuickItem *other) {
    if (item->z() != other->z())
        return item->z() > other->z();
    const QList<QQuickItem *> order =
        item->parentItem() ? item->parentItem()->childItems() : QList<QQuickItem *>();
    return order.indexOf(const_cast<QQuickItem *>(item)) > order.indexOf(const_cast<QQuickItem *>(other));
}

qreal PopupStacking::openingZ(QObject *popup, QQuickItem *layer) {
    if (!popup || !layer)
        return 0;
    const QQuickItem *own = popupItem(popup);
    const QQuickItem *host = hostIn(popup->property("parent").value<QQuickItem *>(), layer);
    // A parent that lies inside the opening popup itself counts as no host.
    if (host == own)
        host = nullptr;

    // The lowest blocker above the popup's own layer: the popup stays beneath it.
    qreal ceiling = std::numeric_limits<qreal>::infinity();
    QList<const QQuickItem *> open;
    for (const QQuickItem *item : layer->childItems()) {
        const QObject *other = popupOf(item);
        if (!other || other == popup || !item->isVisible())
            continue;
        if (other->property("blocksBeneath").toBool() && (!host || item->z() > host->z()))
            ceiling = std::min(ceiling, item->z());
        else
            open.append(item);
    }
    // With no host and nothing else open, top stays -1 and the result is 0.
    qreal top = host ? host->z() : -1;
    for (const QQuickItem *item : open) {
        if (item->z() < ceiling)
            top = std::max(top, item->z());
    }
    const qreal z = top + 1;
    // Where one step up would reach the blocker, the halfway point is taken: top 4.5 under a
    // ceiling of 5 gives 4.75.
    return z < ceiling ? z : (top + ceiling) / 2;
}
