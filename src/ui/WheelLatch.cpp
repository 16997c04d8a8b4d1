#include "WheelLatch.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

namespace {

// A hand resting on a mouse while it turns the wheel moves it by a pixel or two; more is a move.
constexpr qreal kMovedPixels = 4;

// The wheel gestures of the application's windows, seen as the application hands each event to a window:
// whatever takes a notch (a latch, the page, anything else), every notch and every pointer move is seen here
// first. One pointer, so one gesture at a time.
class Gestures : public QObject {
public:
    // One for the application, going with it.
    static Gestures &instance() {
        static QPointer<Gestures> gestures;
        if (!gestures) {
            gestures = new Gestures(qGuiApp);
            qGuiApp->installEventFilter(gestures);
        }
        return *gestures;
    }

    // Whether the notch being delivered is `latch`'s: the gesture began on it, or begins with this notch and
    // `latch` takes it.
    bool claim(const WheelLatch *latch) {
        if (m_owner == latch)
            return true;
        if (!m_beginning || m_latched)
            return false;
        m_owner = latch;
        m_latched = true;
        return true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Only as the application hands it to a window: the window then hands it to its items again.
        if (!watched->isWindowType())
            return false;
        if (event->type() == QEvent::Wheel) {
            const auto *wheel = static_cast<QWheelEvent *>(event);
            const QPointF at = wheel->globalPosition();
            // A pause, a move, another window, or what the gesture began on gone: a new gesture.
            m_beginning = !m_lastNotch.isValid() || m_lastNotch.elapsed() > WheelLatch::kPauseMs || m_moved ||
                          (at - m_at).manhattanLength() > kMovedPixels || watched != m_window ||
                          (m_latched && !m_owner) || wheel->phase() == Qt::ScrollBegin;
            if (m_beginning) {
                m_owner = nullptr;
                m_latched = false;
            }
            m_moved = false;
            m_at = at;
            m_window = watched;
            m_lastNotch.start();
        } else if (event->type() == QEvent::MouseMove) {
            const QPointF to = static_cast<QMouseEvent *>(event)->globalPosition();
            m_moved = m_moved || (to - m_at).manhattanLength() > kMovedPixels;
        }
        return false;
    }

private:
    using QObject::QObject;

    QElapsedTimer m_lastNotch;
    QPointF m_at;
    bool m_moved = false;
    QPointer<QObject> m_window;
    bool m_beginning = false;
    bool m_latched = false; // the gesture is a latch's, `m_owner` while it lives
    QPointer<const WheelLatch> m_owner;
};

} // namespace

WheelLatch::WheelLatch(QQuickItem *parent) : QQuickItem(parent) {
    Gestures::instance();
}

void WheelLatch::setPage(QQuickItem *page) {
    if (m_page == page)
        return;
    m_page = page;
    Q_EMIT pageChanged();
}

void WheelLatch::wheelEvent(QWheelEvent *event) {
    // The way the notch turns, on its main axis: positive toward the beginning.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
    const int toward = std::abs(delta.y()) >= std::abs(delta.x()) ? delta.y() : delta.x();
    const bool usable = !(toward > 0 && m_atBeginning) && !(toward < 0 && m_atEnd);
    if (usable && Gestures::instance().claim(this)) {
        Q_EMIT turned(event->angleDelta(), event->pixelDelta());
        event->accept();
        return;
    }
    if (!m_page) {
        event->ignore();
        return;
    }
    QWheelEvent passed(m_page->mapFromScene(event->scenePosition()), event->globalPosition(),
                       event->pixelDelta(), event->angleDelta(), event->buttons(), event->modifiers(),
                       event->phase(), event->inverted(), event->source(), event->pointingDevice());
    passed.setTimestamp(event->timestamp()); // the page's scrolling speed is read from the notches' times
    QCoreApplication::sendEvent(m_page, &passed);
    event->accept();
}
