/*
 * Declares the practice logging category, with warnings and above shown by default.
 */
#include "PracticeLogging.h"

Q_LOGGING_CATEGORY(lcPractice, "quorvel.practice", QtWarningMsg)
