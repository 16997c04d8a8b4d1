#include "SessionBus.h"

#include <QDBusConnection>
#include <QThreadPool>

void SessionBus::connectAhead() {
    // Qt keeps the first connection made (or failed) as the process's session bus; later asks, from any
    // thread, return that one.
    QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });
}
