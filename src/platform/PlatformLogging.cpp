/*
 * Defines the platform layer's four logging categories, each enabling only warnings and above by
 * default.
 */
#include "PlatformLogging.h"

// QtWarningMsg keeps debug and info lines off unless logging rules enable them.
Q_LOGGING_CATEGORY(lcHttp, "quorvel.http", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSecrets, "quorvel.secrets", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSpeech, "quorvel.speech", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatform, "quorvel.platform", QtWarningMsg)
