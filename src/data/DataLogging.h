#pragma once

#include <QLoggingCategory>

// The category of the data library ("quorvel.data"): the service's clients and what they decode. Debug and
// info lines are off unless QT_LOGGING_RULES turns them on; info lines note a failure of the service.
Q_DECLARE_LOGGING_CATEGORY(lcData)
