/*
 * Defines the onboarding logging category, which shows only warnings and above unless logging
 * rules enable more.
 */
#include "OnboardingLogging.h"

Q_LOGGING_CATEGORY(lcOnboarding, "quorvel.onboarding", QtWarningMsg)
