#include "CInstanceGuard.h"
#include "CTracelistApp.h"
#include "CTracelistCommandLine.h"

#include "CMainFrame.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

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

// SIGTERM (a logout, a shutdown) and SIGINT close the window as the user would, so that the
// closing sequence records the open pages and saves the history. The handler only writes a byte;
// the event loop does the rest.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

void CloseOnSignals(QWidget& window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* pNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(pNotifier, &QSocketNotifier::activated, &window, [&window] {
        char c = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &c, 1);
        window.close();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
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
        return Twinora::CTracelistCommandLine().Run(QCoreApplication::arguments().mid(1), out, err);
    }

    // A second copy ends at once, silently, before it has an application object.
    const Twinora::CInstanceGuard guard(QLatin1StringView(Twinora::CInstanceGuard::kTracelistName));
    if (guard.AlreadyExists())
        return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tracelist"));
    Twinora::CTracelistApp tracelist;
    if (!tracelist.InitInstance(QCoreApplication::arguments()))
        return 1;
    CloseOnSignals(*tracelist.MainFrame());
    return QApplication::exec();
}
