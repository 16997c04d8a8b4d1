#include "PopupWheel.h"

#include "PopupStacking.h"

#include <QWheelEvent>
#include <algorithm>

namespace {

bool holds(const QQuickItem *item, QPointF scenePoint) {
    return item->contains(item->mapFromScene(scenePoint));
}

// Whether `popupItem`, a popup's own item in the window's popup layer, is what is seen at `scenePoint` and
// takes the pointer there: nothing drawn above it in the layer holds the point (another popup, the dimming of
// one) and no modal popup lies above it.
bool onTopAt(const QQuickItem *popupItem, QPointF scenePoint) {
    const QQuickItem *layer = popupItem ? popupItem->parentItem() : nullptr;
    if (!layer || !popupItem->isVisible() || !holds(popupItem, scenePoint))
        return false;
    const QList<QQuickItem *> items = layer->childItems();
    return std::none_of(items.cbegin(), items.cend(), [&](const QQuickItem *item) {
        if (item == popupItem || !item->isVisible() || !PopupStacking::drawnAbove(item, popupItem))
            return false;
        const QObject *other = PopupStacking::popupOf(item);
        return holds(item, scenePoint) || (other && other->property("modal").toBool());
    });
}

} // namespace

bool PopupWheel::eventFilter(QObject *watched, QEvent *event) {
    QQuickWindow *window = this->window();
    if (watched != window || event->type() != QEvent::Wheel || !isActive() ||
        !onTopAt(popupItem(), static_cast<QWheelEvent *>(event)->scenePosition()))
        return QObject::eventFilter(watched, event);
    // QObject::event hands the event to the window's own delivery without asking the window's event filters
    // again, the popup layer's among them.
    static_cast<QObject *>(window)->event(event);
    return true;
}
