#pragma once

#include <QLoggingCategory>

// The category of the robots library ("quorvel.robots"): the robot catalogue, the chosen robot and the speech
// it plays (the service's voice or the local one). Debug and info lines are off unless QT_LOGGING_RULES turns
// them on; warnings are for the program's own faults, never for a service that cannot be reached, which the
// screens show.
Q_DECLARE_LOGGING_CATEGORY(lcRobots)
