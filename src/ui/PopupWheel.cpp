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

PopupWheel::PopupWheel(QObject *parent) : QObject(parent) {}

PopupWheel::~PopupWheel() = default;

void PopupWheel::setPopup(QObject *popup) {
    if (m_popup == popup)
        return;
    m_popup = popup;
    follow();
    Q_EMIT popupChanged();
}

void PopupWheel::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    follow();
    Q_EMIT activeChanged();
}

// The popup's item is found again whenever the wheel is switched on (its content item, whose parent it is,
// may be set after the popup is given here). The filter goes on when the popup's item enters the window's
// popup layer, after the layer's own filter: the window asks this one first.
void PopupWheel::follow() {
    QQuickItem *item = PopupStacking::popupItem(m_popup);
    if (item != m_item) {
        disconnect(m_windowWatch);
        m_item = item;
        if (item)
            m_windowWatch = connect(item, &QQuickItem::windowChanged, this, [this] { follow(); });
    }
    m_windowFilter.watch(m_active && m_item ? m_item->window() : nullptr);
}

bool PopupWheel::eventFilter(QObject *watched, QEvent *event) {
    QQuickWindow *window = m_windowFilter.window();
    if (watched != window || event->type() != QEvent::Wheel || !m_active ||
        !onTopAt(m_item, static_cast<QWheelEvent *>(event)->scenePosition()))
        return QObject::eventFilter(watched, event);
    // QObject::event hands the event to the window's own delivery without asking the window's event filters
    // again, the popup layer's among them.
    static_cast<QObject *>(window)->event(event);
    return true;
}
