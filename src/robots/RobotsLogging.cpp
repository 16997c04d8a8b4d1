/*
 * Defines the robots logging category; messages below warning level are off by default.
 */
#include "RobotsLogging.h"

Q_LOGGING_CATEGORY(lcRobots, "quorvel.robots", QtWarningMsg)
