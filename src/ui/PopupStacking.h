#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Where a popup goes in the window's popup layer when it opens. Popups stack there by z, not by where they
// are declared: an alert declared in a page that is itself the content of a popup with a higher z (the
// sign-in cover) would open beneath it, unseen, and so would an alert of a page that opens while a sheet of a
// higher z is up. An alert or a menu therefore takes, as it opens, a z above the popup it lies in and above
// every other popup open in the window, except a full-window blocker (a popup whose `blocksBeneath` is true,
// the rest notice) that lies above the layer it comes from: it stays beneath that one, as does everything of
// that layer.
class PopupStacking : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The z for `popup` as it opens in `layer`, the window's popup layer (Overlay.overlay); a popup with
    // nothing open around it gets 0.
    Q_INVOKABLE static qreal openingZ(QObject *popup, QQuickItem *layer);

    // A popup's own item in the window's popup layer: its content item's parent (Qt Quick's popup item, which
    // the popup does not hand out itself). Null for a popup with no content item yet.
    static QQuickItem *popupItem(const QObject *popup);
    // The popup item in `layer` of the popup that `item` lies in; null when it lies in no popup.
    static QQuickItem *hostIn(const QQuickItem *item, const QQuickItem *layer);
    // The popup that `item` of the popup layer belongs to, or null for any other item there (a dimmer).
    static QObject *popupOf(const QQuickItem *item);
    // Whether `item` is drawn after `other`, both children of one item (the popup layer): a higher z, or the
    // same z and added later.
    static bool drawnAbove(const QQuickItem *item, const QQuickItem *other);
};
