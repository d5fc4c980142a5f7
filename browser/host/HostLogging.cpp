#include "browser/host/HostLogging.h"

Q_LOGGING_CATEGORY(lcBrowserHost, "twinora.browser.host", QtInfoMsg)
