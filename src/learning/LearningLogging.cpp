/*
 * Defines the learning log category, with warnings and worse shown by default.
 */
#include "LearningLogging.h"

Q_LOGGING_CATEGORY(lcLearning, "quorvel.learning", QtWarningMsg)
