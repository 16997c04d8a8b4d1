#pragma once

#include <QLoggingCategory>

// The categories of the core library; every other library declares its own ("quorvel.<library>") beside its
// code. Debug and info lines are off unless QT_LOGGING_RULES turns them on; warnings are for the program's
// own faults, never for a service that cannot be reached, which the screens show.
Q_DECLARE_LOGGING_CATEGORY(lcSession)   // quorvel.session: tokens, renewal, persistence of the session
Q_DECLARE_LOGGING_CATEGORY(lcAnalytics) // quorvel.analytics: the upload of usage events
