/*
 * Defines the core library's two logging categories; only warnings show by default.
 */
#include "CoreLogging.h"

Q_LOGGING_CATEGORY(lcSession, "quorvel.session", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAnalytics, "quorvel.analytics", QtWarningMsg)
