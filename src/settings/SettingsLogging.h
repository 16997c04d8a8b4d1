#pragma once

#include <QLoggingCategory>

// The category of the settings library ("quorvel.settings"): the settings page and the account pages behind
// it. Debug and info lines are off unless QT_LOGGING_RULES turns them on; warnings are for the program's own
// faults, never for a service that cannot be reached, which the screens show.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
