/*
 * Defines the data library's logging category, with warnings and above on by default.
 */
#include "DataLogging.h"

Q_LOGGING_CATEGORY(lcData, "quorvel.data", QtWarningMsg)
