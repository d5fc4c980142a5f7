#pragma once

#include <QLoggingCategory>

// The browser host's category; QT_LOGGING_RULES="twinora.browser.host.debug=true" also passes the
// browser's own console output through.
Q_DECLARE_LOGGING_CATEGORY(lcBrowserHost)
