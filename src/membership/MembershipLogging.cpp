/*
 * Defines the membership logging category, which shows only warnings and above unless configured
 * otherwise.
 */
#include "MembershipLogging.h"

Q_LOGGING_CATEGORY(lcMembership, "quorvel.membership", QtWarningMsg)
