#pragma once

#include <QObject>
#include <QPalette>

#include <QCoro/QCoroTask>

#include <memory>

class Analytics;
#include "AppSession.h"
class QQmlComponent;
class QQmlEngine;
class QQuickWindow;
class WindowPlacement;

// The app: owns the one session of the run and the window that shows it.
class QuorvelApp : public QObject {
    Q_OBJECT

public:
    QuorvelApp();
    ~QuorvelApp() override;

    // Loads the window and shows it where the learner left it; null when the interface could not be loaded.
    QQuickWindow *show();
    // Brings the window to the front (restored when minimised), as a second start on the profile asks.
    void raiseWindow();

    // The start-up task (main.cpp begins it once the window is shown), strictly in this order: renew tokens
    // that are about to expire, hand the session to the analytics queue, record "app_open". Analytics starts
    // only once the refresh is over, whatever its outcome.
    static QCoro::Task<void> startUp(AppSession *session, Analytics *analytics);
    AppSession &session() const { return *m_session; }

    // The dark palette the window uses while the learner's dark-mode preference is on.
    static QPalette darkPalette();

    // The QML engine of the window: a plain engine whose Qt.quit() and Qt.exit() end the application, with
    // the app's module folder on its import path. Not QQmlApplicationEngine: the app loads its window itself,
    // and has no "+selector" variants of its files nor QML translations for that one's file selector and
    // translation search to find.
    static std::unique_ptr<QQmlEngine> makeEngine();

Q_SIGNALS:
    // The window is loaded and shown; its first frame is not out yet.
    void windowShown(QQuickWindow *window);

private:
    void applyColorScheme();

    std::unique_ptr<AppSession> m_session;
    std::unique_ptr<QQmlEngine> m_engine;
    // The window's file and that of the first screen the session calls for, loading on the engine's loader
    // thread from the moment the engine exists; show() takes them from there.
    std::unique_ptr<QQmlComponent> m_mainFile;
    std::unique_ptr<QQmlComponent> m_screenFile;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<WindowPlacement> m_placement;
    QPalette m_systemPalette;
};
