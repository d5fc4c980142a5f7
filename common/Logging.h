#pragma once

#include <QLoggingCategory>

// One logging category per program, plus the shared foundation's. Debug messages are off unless
// switched on, e.g. QT_LOGGING_RULES="twinora.*.debug=true"; warnings are shown.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcTexts)
Q_DECLARE_LOGGING_CATEGORY(lcBrowser)
Q_DECLARE_LOGGING_CATEGORY(lcInstance)
Q_DECLARE_LOGGING_CATEGORY(lcDisplays)
Q_DECLARE_LOGGING_CATEGORY(lcTracelist)
Q_DECLARE_LOGGING_CATEGORY(lcSpreadpane)
Q_DECLARE_LOGGING_CATEGORY(lcLeapframe)
Q_DECLARE_LOGGING_CATEGORY(lcOptions)
Q_DECLARE_LOGGING_CATEGORY(lcToolbar)
