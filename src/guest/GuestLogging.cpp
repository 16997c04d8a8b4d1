/*
 * Defines the guest log category, showing warnings and worse by default.
 */
#include "GuestLogging.h"

Q_LOGGING_CATEGORY(lcGuest, "quorvel.guest", QtWarningMsg)
