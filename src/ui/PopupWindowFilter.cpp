#include "PopupWindowFilter.h"

#include "PopupStacking.h"

PopupWindowFilter::PopupWindowFilter(QObject *parent) : QObject(parent) {}

PopupWindowFilter::~PopupWindowFilter() = default;

void PopupWindowFilter::setPopup(QObject *popup) {
    if (m_popup == popup)
        return;
    m_popup = popup;
    follow();
    Q_EMIT popupChanged();
}

void PopupWindowFilter::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    follow();
    Q_EMIT activeChanged();
}

// The popup's item is found again whenever the filter is switched on: a popup's content item, whose parent it
// is, may be set only after the popup is given here. The filter goes on when the popup's item enters the
// window's popup layer, after the layer's own filter: the window asks this one first.
void PopupWindowFilter::follow() {
    QQuickItem *item = PopupStacking::popupItem(m_popup);
    if (item != m_item) {
        disconnect(m_windowWatch);
        m_item = item;
        if (item)
            m_windowWatch = connect(item, &QQuickItem::windowChanged, this, [this] { follow(); });
    }
    m_windowFilter.watch(m_active && m_item ? m_item->window() : nullptr);
}
