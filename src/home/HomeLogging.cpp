/*
 * Defines the home code's logging category, which reports warnings and above by default.
 */
#include "HomeLogging.h"

Q_LOGGING_CATEGORY(lcHome, "quorvel.home", QtWarningMsg)
