/*
 * Defines the logging categories that the header declares, one definition for each. QtInfoMsg is
 * the lowest level shown by default, so qCDebug lines stay silent until a logging rule enables
 * them.
 */
#include "common/Logging.h"

Q_LOGGING_CATEGORY(lcSettings, "twinora.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTexts, "twinora.texts", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBrowser, "twinora.browser", QtInfoMsg)
Q_LOGGING_CATEGORY(lcInstance, "twinora.instance", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDisplays, "twinora.displays", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTracelist, "twinora.tracelist", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSpreadpane, "twinora.spreadpane", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLeapframe, "twinora.leapframe", QtInfoMsg)
Q_LOGGING_CATEGORY(lcOptions, "twinora.options", QtInfoMsg)
Q_LOGGING_CATEGORY(lcToolbar, "twinora.toolbar", QtInfoMsg)
