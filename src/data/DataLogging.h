#pragma once

#include <QLoggingCategory>

// The category of the data library ("quorvel.data"): the service's clients and what they decode. Debug output
// is off unless QT_LOGGING_RULES turns it on; info lines note a failure that is deliberately not shown.
Q_DECLARE_LOGGING_CATEGORY(lcData)
