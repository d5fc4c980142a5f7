#pragma once

#include <QStringList>

namespace Twinora::BrowserHost {

// twinora-browser's command line and its modes, for a thin main():
//   twinora-browser                open a window on the home page, starting the host if none runs
//   twinora-browser --serve        be the host without opening a window (exit 0 if one runs)
//   --headless                     run the browser headless
// Needs a QCoreApplication; returns the process's exit code.
int RunBrowserHost(const QStringList& arguments);

} // namespace Twinora::BrowserHost
