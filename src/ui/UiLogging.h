#pragma once

#include <QLoggingCategory>

// The category of the shared look ("quorvel.ui"): fonts and symbols the screens draw with. Debug and info
// lines are off unless QT_LOGGING_RULES turns them on; warnings say what the screens go without.
Q_DECLARE_LOGGING_CATEGORY(lcUi)
