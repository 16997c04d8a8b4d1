/*
 * Swallows the window's key presses and releases while the hold is active, unless PopupStacking
 * places the focused item in the held popup or in a popup drawn above it.
 */
#include "ModalKeyboardHold.h"

#include "PopupStacking.h"

#include <QEvent>

bool ModalKeyboardHold::reaches(const QQuickItem *focus, const QQuickItem *popupItem) {
    // Without a popup item every key gets through; without a focus item none does.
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
    if (watched == window() && isActive() &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        return !reaches(window()->activeFocusItem(), popupItem());
    return QObject::eventFilter(watched, event);
}
