#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include "WindowFilter.h"

// What a helper of a popup that filters its window's events has in common: the popup it stands for, whether
// it is on, and the popup's own item in the window's popup layer, whose window it filters while on. The kinds
// (the keyboard hold of a modal popup, the wheel of a popup above one) say what they do with the events.
class PopupWindowFilter : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QObject *popup READ popup WRITE setPopup NOTIFY popupChanged)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)

public:
    QObject *popup() const { return m_popup; }
    void setPopup(QObject *popup);
    bool isActive() const { return m_active; }
    void setActive(bool active);

Q_SIGNALS:
    void popupChanged();
    void activeChanged();

protected:
    explicit PopupWindowFilter(QObject *parent = nullptr);
    ~PopupWindowFilter() override;

    // The window filtered: the popup item's while on, none while off.
    QQuickWindow *window() const { return m_windowFilter.window(); }
    QQuickItem *popupItem() const { return m_item; }

private:
    void follow();

    QPointer<QObject> m_popup;
    QPointer<QQuickItem> m_item;
    WindowFilter m_windowFilter{this};
    QMetaObject::Connection m_windowWatch;
    bool m_active = false;
};
