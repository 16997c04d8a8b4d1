#pragma once

#include <QLoggingCategory>

// The category of the onboarding library ("quorvel.onboarding"): the gate after sign-in and its youth guard.
// Debug and info lines are off unless QT_LOGGING_RULES turns them on; warnings are for the program's own
// faults, never for a service that cannot be reached, which the screens show.
Q_DECLARE_LOGGING_CATEGORY(lcOnboarding)
