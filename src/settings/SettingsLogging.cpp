/*
 * Defines the settings logging category, with warnings and above on by default.
 */
#include "SettingsLogging.h"

Q_LOGGING_CATEGORY(lcSettings, "quorvel.settings", QtWarningMsg)
