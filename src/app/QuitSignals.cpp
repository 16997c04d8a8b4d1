/*
 * Turns SIGTERM, SIGINT and SIGHUP into an ordinary application quit through a socket pair. The
 * constructor opens the pair and installs `handle`, which only writes a byte; `listen` watches the
 * other end from the event loop, and `received` drains it and quits. The pair is a namespace
 * global because a signal handler reaches no object.
 */
#include "QuitSignals.h"

#include "AppLogging.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// [0] is written by the handler, [1] read by the event loop.
int s_wakeUp[2] = {-1, -1};

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent) {
    // Non-blocking both ways: the handler must never wait, and a burst of signals is read as one.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, s_wakeUp) != 0) {
        qCWarning(lcApp) << "signals will end the app without its quit:" << std::strerror(errno);
        return;
    }
    m_caught = true;
    struct sigaction action {};
    action.sa_handler = &QuitSignals::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

void QuitSignals::listen() {
    if (!m_caught || m_notifier)
        return;
    m_notifier = new QSocketNotifier(s_wakeUp[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::received);
}

QuitSignals::~QuitSignals() {
    if (!m_caught)
        return;
    delete m_notifier;
    for (const int signal : kSignals)
        ::signal(signal, SIG_DFL);
    for (int &end : s_wakeUp)
        ::close(std::exchange(end, -1));
}

void QuitSignals::handle(int) {
    // `write` may set errno, and the code the signal interrupted may be about to read it.
    const int saved = errno;
    const char byte = 1;
    // When the socket is full the write fails without waiting; the bytes already there bring the
    // quit.
    [[maybe_unused]] const ssize_t written = ::write(s_wakeUp[0], &byte, 1);
    errno = saved;
}

void QuitSignals::received() {
    char bytes[64];
    // Reads until the non-blocking socket is empty, so a burst of signals quits only once.
    while (::read(s_wakeUp[1], bytes, sizeof bytes) > 0)
        ;
    QCoreApplication::quit();
}
