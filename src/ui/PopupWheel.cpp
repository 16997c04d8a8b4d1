#include "PopupWheel.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QWheelEvent>
#include <algorithm>

PopupWheel::PopupWheel(QObject *parent) : QObject(parent) {}

PopupWheel::~PopupWheel() = default;

void PopupWheel::setTarget(QQuickItem *target) {
    if (m_target == target)
        return;
    disconnect(m_windowWatch);
    m_target = target;
    if (target)
        m_windowWatch = connect(target, &QQuickItem::windowChanged, this, [this] { follow(); });
    follow();
    Q_EMIT targetChanged();
}

void PopupWheel::setRowHeight(qreal height) {
    if (qFuzzyCompare(m_rowHeight, height))
        return;
    m_rowHeight = height;
    Q_EMIT rowHeightChanged();
}

void PopupWheel::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    follow();
    Q_EMIT activeChanged();
}

// The filter goes on when the popup opens, after the popup layer's own: the window asks it first.
void PopupWheel::follow() {
    m_windowFilter.watch(m_active && m_target ? m_target->window() : nullptr);
}

bool PopupWheel::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_windowFilter.window() || event->type() != QEvent::Wheel || !m_active || !m_target ||
        !m_target->isVisible())
        return QObject::eventFilter(watched, event);
    const auto *wheel = static_cast<QWheelEvent *>(event);
    const QPointF at = m_target->mapFromScene(wheel->scenePosition());
    if (!m_target->contains(at))
        return QObject::eventFilter(watched, event);
    const qreal pixels = wheel->pixelDelta().isNull()
                             ? wheel->angleDelta().y() / 120.0 *
                                   QGuiApplication::styleHints()->wheelScrollLines() * m_rowHeight
                             : wheel->pixelDelta().y();
    const qreal top = m_target->property("originY").toReal();
    const qreal bottom =
        top + std::max<qreal>(0, m_target->property("contentHeight").toReal() - m_target->height());
    const qreal from = m_target->property("contentY").toReal();
    m_target->setProperty("contentY", std::clamp(from - pixels, top, bottom));
    return true;
}
