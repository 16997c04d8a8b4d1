#pragma once

#include <QObject>
#include <QSocketNotifier>

// SIGTERM (a desktop logging out, `kill`), SIGINT (Ctrl+C in the terminal that started the app) and SIGHUP
// (that terminal closed) end the app as Ctrl+Q does: the event loop ends, and what is owed at the end (the
// window's place, queued secrets, the speech daemon the app started) is done as at any quit, with status 0.
// Left to their default, each ended the process on the spot.
//
// A signal handler may do next to nothing: it writes one byte to a socket, and the event loop, reading it,
// asks the application to quit. Signals are caught from construction to destruction; what arrives before
// `listen()` waits in the socket, since only the event loop itself (QCoreApplication::exec) can be quit.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // Call right before the event loop starts.
    void listen();

private:
    static void handle(int signal);
    void received();

    bool m_caught = false;
    QSocketNotifier *m_notifier = nullptr;
};
