/*
 * Defines the companion logging category, with messages below warnings off by default.
 */
#include "CompanionLogging.h"

Q_LOGGING_CATEGORY(lcCompanion, "quorvel.companion", QtWarningMsg)
