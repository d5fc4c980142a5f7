#include "browser/cdp/CMultiBrowserHost.h"
#include "common/CInstanceGuard.h"
#include "common/TerminationSignal.h"
#include "tracelist/app/CTracelistCommandLine.h"
#include "tracelist/widgets/CTracelistApp.h"

#include "tracelist/widgets/CMainFrame.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstring>

namespace {

// The command-line options work without a display and never open a window.
bool IsCommandLineFace(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (IsCommandLineFace(argc, argv)) {
        QCoreApplication app(argc, argv);
        QFile out;
        QFile err;
        out.open(fileno(stdout), QIODevice::WriteOnly | QIODevice::Unbuffered);
        err.open(fileno(stderr), QIODevice::WriteOnly | QIODevice::Unbuffered);
        return Twinora::Tracelist::CTracelistCommandLine().Run(QCoreApplication::arguments().mid(1), out,
                                                               err);
    }

    // A second copy brings the first one's window to the front and ends, without a window of
    // its own.
    const Twinora::CInstanceGuard guard(QLatin1StringView(Twinora::CInstanceGuard::kTracelistName));
    if (guard.AlreadyExists()) {
        QCoreApplication app(argc, argv);
        Twinora::Tracelist::CTracelistApp::ActivateRunningCopy();
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tracelist"));
    Twinora::Tracelist::CTracelistApp tracelist(Twinora::Browser::CMultiBrowserHost::ForPrograms());
    if (!tracelist.InitInstance(QCoreApplication::arguments()))
        return 1;
    // SIGTERM (a logout, a shutdown) and SIGINT close the window as the user would, so that the
    // closing sequence records the open pages and saves the history.
    Twinora::Tracelist::CMainFrame* pFrame = tracelist.MainFrame();
    Twinora::OnTerminationSignal(*pFrame, [pFrame] { pFrame->CloseUnattended(); });
    return QApplication::exec();
}
