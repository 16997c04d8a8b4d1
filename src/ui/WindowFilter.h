#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

// An event filter kept on one window at a time: the window an item sits in, for as long as its owner needs to
// see that window's events. Pointing it at another window (or none) moves the filter; it is taken off when
// the owner goes.
class WindowFilter {
public:
    explicit WindowFilter(QObject *filter) : m_filter(filter) {}
    ~WindowFilter() { watch(nullptr); }
    WindowFilter(const WindowFilter &) = delete;
    WindowFilter &operator=(const WindowFilter &) = delete;

    void watch(QQuickWindow *window) {
        if (window == m_window)
            return;
        if (m_window)
            m_window->removeEventFilter(m_filter);
        m_window = window;
        if (window)
            window->installEventFilter(m_filter);
    }
    QQuickWindow *window() const { return m_window; }

private:
    QObject *m_filter;
    QPointer<QQuickWindow> m_window;
};
