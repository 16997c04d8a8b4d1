/*
 * Defines the shared lcUi category; by default it prints warnings and above.
 */
#include "UiLogging.h"

Q_LOGGING_CATEGORY(lcUi, "quorvel.ui", QtWarningMsg)
