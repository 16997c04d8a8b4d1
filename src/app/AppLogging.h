#pragma once

#include <QLoggingCategory>

// The category of the app's shell ("quorvel.app"): the window and the first screens it loads. Debug and info
// lines are off unless QT_LOGGING_RULES turns them on; a window that cannot be made is a warning.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
