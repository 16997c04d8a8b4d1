#include "ModalKeyboardHold.h"

#include "PopupStacking.h"

#include <QEvent>

ModalKeyboardHold::ModalKeyboardHold(QObject *parent) : QObject(parent) {}

ModalKeyboardHold::~ModalKeyboardHold() = default;

void ModalKeyboardHold::setPopup(QObject *popup) {
    if (m_popup == popup)
        return;
    m_popup = popup;
    follow();
    Q_EMIT popupChanged();
}

void ModalKeyboardHold::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    follow();
    Q_EMIT activeChanged();
}

// The popup's item is found again whenever the hold is switched on: a popup's content item, whose parent
// it is, may be set only after the popup is given to the hold.
void ModalKeyboardHold::follow() {
    QQuickItem *item = PopupStacking::popupItem(m_popup);
    if (item != m_item) {
        disconnect(m_windowWatch);
        m_item = item;
        if (item)
            m_windowWatch = connect(item, &QQuickItem::windowChanged, this, [this] { follow(); });
    }
    m_windowFilter.watch(m_active && m_item ? m_item->window() : nullptr);
}

bool ModalKeyboardHold::reaches(const QQuickItem *focus, const QQuickItem *popupItem) {
    if (!focus || !popupItem)
        return !popupItem;
    const QQuickItem *layer = popupItem->parentItem();
    // The popup the focus lies in. None: the window's content beneath.
    const QQuickItem *top = PopupStacking::hostIn(focus, layer);
    if (!top)
        return false;
    return top == popupItem || PopupStacking::drawnAbove(top, popupItem);
}

bool ModalKeyboardHold::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_windowFilter.window() && m_active &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        return !reaches(m_windowFilter.window()->activeFocusItem(), m_item);
    return QObject::eventFilter(watched, event);
}
