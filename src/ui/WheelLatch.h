#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The mouse wheel over something that turns (a wheel of values, a row that scrolls sideways) inside a page
// that scrolls. The notches of one scrolling gesture belong to what they began on, as desktop browsers latch
// a gesture to its first target: turning the wheel over the page to reach a button scrolls the page, also
// once the page has carried a wheel of values under the resting pointer, instead of turning that wheel to a
// value the learner never chose. A gesture begins with a notch after a pause (`kPauseMs` without one) or
// after the pointer moved; what lies under the pointer then takes the gesture's notches until it ends.
//
// Laid over what turns (filling it): a notch of a gesture that began here is `turned`; any other goes to
// `page` (the scrolling page around, which then scrolls as under any other part of it), or, without one, on
// to whatever lies beneath. A notch toward a side where what turns is at its end (`atBeginning`, `atEnd`) is
// the page's too, and begins nothing here: the page scrolls on past a row that has nowhere to go.
class WheelLatch : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(bool atBeginning MEMBER m_atBeginning NOTIFY boundsChanged)
    Q_PROPERTY(bool atEnd MEMBER m_atEnd NOTIFY boundsChanged)

public:
    // How long a pointer rests, without a notch, before the next notch begins a gesture.
    static constexpr int kPauseMs = 500;

    explicit WheelLatch(QQuickItem *parent = nullptr);

    QQuickItem *page() const { return m_page; }
    void setPage(QQuickItem *page);

Q_SIGNALS:
    void turned(QPoint angleDelta, QPoint pixelDelta);
    void pageChanged();
    void boundsChanged();

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    QPointer<QQuickItem> m_page;
    bool m_atBeginning = false;
    bool m_atEnd = false;
};
