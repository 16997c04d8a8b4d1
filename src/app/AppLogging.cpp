/*
 * Defines the shell's logging category, which shows warnings and above by default.
 */
#include "AppLogging.h"

Q_LOGGING_CATEGORY(lcApp, "quorvel.app", QtWarningMsg)
