#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include "WindowFilter.h"

// The mouse wheel for a scrolling list in a popup that opens above a modal one (a menu of a sheet). Qt 6.4's
// popup layer drops every wheel event whose item does not lie in the modal popup, before any item sees it,
// so such a list would scroll only by keys. While `active`, a wheel event over `target` (a Flickable) scrolls
// it here: a notch by the desktop's wheel scroll lines of `rowHeight` each, a touchpad by its pixels, never
// past the ends.
class PopupWheel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(qreal rowHeight READ rowHeight WRITE setRowHeight NOTIFY rowHeightChanged)

public:
    explicit PopupWheel(QObject *parent = nullptr);
    ~PopupWheel() override;

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    qreal rowHeight() const { return m_rowHeight; }
    void setRowHeight(qreal height);

Q_SIGNALS:
    void targetChanged();
    void activeChanged();
    void rowHeightChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    QPointer<QQuickItem> m_target;
    WindowFilter m_windowFilter{this};
    QMetaObject::Connection m_windowWatch;
    bool m_active = false;
    qreal m_rowHeight = 40;
};
