#pragma once

#include <QLoggingCategory>

// The category of the practice library ("quorvel.practice"): practice, photo matching and the wrong-question
// book. Debug and info lines are off unless QT_LOGGING_RULES turns them on; warnings are for the program's
// own faults, never for a service that cannot be reached, which the screens show.
Q_DECLARE_LOGGING_CATEGORY(lcPractice)
