#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include "WindowFilter.h"

// The mouse wheel for a popup that can open above a modal one: an alert on the sign-in cover or on a sheet, a
// menu of a sheet, the questionnaire over the rest notice. Qt 6.4's popup layer drops a wheel event over any
// item that one of the modal popups open in the window does not hold, before any item sees it, even when the
// item lies in a popup stacked above that modal one: such a popup would scroll only by keys and drags. While
// `active`, a wheel event where `popup` is what the learner sees (it is drawn on top at the pointer, and no
// modal popup lies above it) goes to the window's items as it would with `popup` alone in the layer; a wheel
// anywhere else is left to the layer.
class PopupWheel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *popup READ popup WRITE setPopup NOTIFY popupChanged)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)

public:
    explicit PopupWheel(QObject *parent = nullptr);
    ~PopupWheel() override;

    QObject *popup() const { return m_popup; }
    void setPopup(QObject *popup);
    bool isActive() const { return m_active; }
    void setActive(bool active);

Q_SIGNALS:
    void popupChanged();
    void activeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    QPointer<QObject> m_popup;
    QPointer<QQuickItem> m_item;
    WindowFilter m_windowFilter{this};
    QMetaObject::Connection m_windowWatch;
    bool m_active = false;
};
