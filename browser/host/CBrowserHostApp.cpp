/*
 * Decides whether this process becomes the browser's host or only talks to the one already there.
 * RunBrowserHost checks the command line, prepares the runtime folder and asks an instance guard.
 * The first process goes on to Serve, which starts the browser once the profile is free and stays
 * in the event loop; a later one sends its addresses over the local socket and leaves when each is
 * answered. Signals reach the loop through a socket pair, so shutdown runs as ordinary code. A
 * wrong command line ends with exit code 2.
 */
#include "browser/host/CBrowserHostApp.h"

#include "browser/host/CBrowserCommandLine.h"
#include "browser/host/CBrowserHostLauncher.h"
#include "browser/host/CBrowserHostServer.h"
#include "browser/host/CHostPaths.h"
#include "browser/host/CNulFramer.h"
#include "browser/host/HostLogging.h"
#include "common/CInstanceGuard.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace Twinora::BrowserHost {

namespace {

// How long a lingering browser may hold the profile, and how often to look.
constexpr int kProfileWaitMs = 10000;
constexpr int kProfilePollMs = 50;

void PrintError(const QString& strMessage)
{
    std::fprintf(stderr, "twinora-browser: %s\n", qUtf8Printable(strMessage));
}

// SIGTERM, SIGINT and SIGHUP end the host cleanly (socket removed, browser asked to quit)
// instead of leaving a stale socket behind: the handler only writes a byte to a socket pair
// that the event loop watches.
class CTerminationWatcher final : public QObject
{
public:
    explicit CTerminationWatcher(QObject* pParent = nullptr) : QObject(pParent)
    {
        // Non-blocking on both ends: the handler's write cannot stall on a full buffer, and the
        // read loop ends when the bytes are used up. Close-on-exec keeps the pair out of the
        // browser process. On failure no handler is installed and the signals keep the action they
        // had.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_fds) != 0)
            return;
        m_pNotifier = std::make_unique<QSocketNotifier>(s_fds[1], QSocketNotifier::Read);
        connect(m_pNotifier.get(), &QSocketNotifier::activated, this, [this] {
            char buffer[16];
            while (::read(s_fds[1], buffer, sizeof buffer) > 0) {
            }
            if (m_onSignal)
                m_onSignal();
        });
        // Installed last, when the pair and its notifier exist, so a signal finds somewhere to
        // write. SA_RESTART lets system calls that can be resumed go on after the handler.
        struct sigaction action = {};
        action.sa_handler = &CTerminationWatcher::Handle;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int nSignal : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(nSignal, &action, nullptr);
    }
    ~CTerminationWatcher() override
    {
        // Torn down in reverse: first no new signal can reach the handler, then the notifier stops
        // watching, and then the descriptors are closed, so no byte goes to a closed or reused
        // one.
        for (const int nSignal : {SIGTERM, SIGINT, SIGHUP})
            ::signal(nSignal, SIG_DFL);
        m_pNotifier.reset();
        for (int& nFd : s_fds) {
            if (nFd >= 0)
                ::close(nFd);
            nFd = -1;
        }
    }
    CTerminationWatcher(const CTerminationWatcher&) = delete;
    CTerminationWatcher& operator=(const CTerminationWatcher&) = delete;

    void OnSignal(std::function<void()> onSignal) { m_onSignal = std::move(onSignal); }

private:
    // Runs in signal context, where few calls are allowed; write is one of them. A full buffer may
    // drop the byte, because those already waiting wake the loop.
    static void Handle(int)
    {
        const char c = 1;
        [[maybe_unused]] const ssize_t nIgnored = ::write(s_fds[0], &c, 1);
    }

    // Static because a signal handler gets no object to work on; two watchers at a time would
    // share and overwrite the pair.
    static inline int s_fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    std::function<void()> m_onSignal;
};

int Serve(bool bHeadless, const QStringList& startUrls)
{
    QString strError;
    const QString strProgram = CBrowserCommandLine::FindExecutable(&strError);
    if (strProgram.isEmpty()) {
        PrintError(strError);
        return 1;
    }
    if (!CHostPaths::PrepareProfileFolder(&strError)) {
        PrintError(strError);
        return 1;
    }
    // Writing to a browser that has just died must not end the host before it has cleaned up.
    ::signal(SIGPIPE, SIG_IGN);

    CBrowserHostServer server;
    // Declared after the server, so it is destroyed first and its callback never meets a server
    // that is gone.
    CTerminationWatcher watcher;
    watcher.OnSignal([&server] { server.Shutdown(); });
    QObject::connect(&server, &CBrowserHostServer::Ended, QCoreApplication::instance(),
                     [](int nExitCode) { QCoreApplication::exit(nExitCode); });
    const QStringList arguments = CBrowserCommandLine::Arguments(
        CHostPaths::ProfileFolder(), bHeadless, startUrls, CBrowserCommandLine::SEnvironment::Current());
    const auto start = [&] {
        if (!server.Start(strProgram, arguments, CHostPaths::SocketPath(), &strError)) {
            PrintError(strError);
            QCoreApplication::exit(1);
        }
    };

    // A browser of a host that died outright may still be on the profile: wait for it to go.
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    poll.setInterval(kProfilePollMs);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        // A value other than zero is the process that holds the profile. A look every 50 ms for up
        // to 10000 ms makes about 200 before giving up.
        if (const qint64 nBusy = CHostPaths::ProfileBusyWith()) {
            if (waited.elapsed() < kProfileWaitMs)
                return;
            PrintError(QStringLiteral("the profile %1 is in use by another browser (process %2)")
                           .arg(CHostPaths::ProfileFolder())
                           .arg(nBusy));
            poll.stop();
            QCoreApplication::exit(1);
            return;
        }
        // Stopped before starting, so that a later tick cannot start the browser a second time.
        poll.stop();
        start();
    });
    if (CHostPaths::ProfileBusyWith()) {
        qCDebug(lcBrowserHost, "Waiting for the previous browser to leave the profile");
        poll.start();
    } else {
        start();
    }
    return QCoreApplication::exec();
}

// Opens a window on each address in the host that runs (or is starting): a Target.createTarget
// each, and the replies awaited.
int OpenWindowsInRunningHost(const QStringList& urls)
{
    CBrowserHostLauncher launcher;
    // Another process holds the instance lock, so this one must not start a host of its own; it
    // only connects.
    launcher.SetStartHost(false);
    std::unique_ptr<QLocalSocket> pSocket;
    CNulFramer framer(CBrowserHostServer::kMaxClientMessage);
    int nExitCode = 0;
    qsizetype nReplies = 0;

    QObject::connect(&launcher, &CBrowserHostLauncher::Failed, &launcher, [](const QString& strError) {
        PrintError(strError);
        QCoreApplication::exit(1);
    });
    QObject::connect(&launcher, &CBrowserHostLauncher::Connected, &launcher, [&] {
        pSocket = launcher.TakeSocket();
        QObject::connect(pSocket.get(), &QLocalSocket::disconnected, &launcher, [] {
            PrintError(QStringLiteral("the browser host closed the connection before the window opened"));
            QCoreApplication::exit(1);
        });
        QObject::connect(pSocket.get(), &QLocalSocket::readyRead, &launcher, [&] {
            const QByteArray data = pSocket->readAll();
            for (const QByteArray& message : framer.Append(data.constData(), data.size())) {
                const QJsonObject reply = QJsonDocument::fromJson(message).object();
                const int nId = reply.value(QLatin1StringView("id")).toInt();
                // Ids run from 1 to the number of addresses. A message without an id gives 0 and
                // is skipped, so events are not counted as replies; id 2 belongs to urls.at(1).
                if (nId < 1 || nId > urls.size())
                    continue;
                const QJsonObject error = reply.value(QLatin1StringView("error")).toObject();
                if (!error.isEmpty()) {
                    PrintError(
                        QStringLiteral("the browser did not open a window on %1: %2")
                            .arg(urls.at(nId - 1), error.value(QLatin1StringView("message")).toString()));
                    // One refusal does not cut the others short: their replies are still awaited
                    // and the exit code stays 1.
                    nExitCode = 1;
                }
                if (++nReplies == urls.size()) {
                    // The handlers are dropped first, since closing the socket on the way out
                    // would otherwise be reported as a lost connection.
                    pSocket->disconnect(&launcher);
                    QCoreApplication::exit(nExitCode);
                }
            }
        });
        for (qsizetype i = 0; i < urls.size(); ++i) {
            const QJsonObject command{
                {QStringLiteral("id"), int(i + 1)},
                {QStringLiteral("method"), QStringLiteral("Target.createTarget")},
                {QStringLiteral("params"),
                 QJsonObject{{QStringLiteral("url"), urls.at(i)}, {QStringLiteral("newWindow"), true}}}};
            pSocket->write(QJsonDocument(command).toJson(QJsonDocument::Compact));
            // Writes the literal's own terminating zero byte, which marks the end of the message
            // for the receiver.
            pSocket->write("", 1);
        }
    });
    launcher.Connect();
    return QCoreApplication::exec();
}

} // namespace

int RunBrowserHost(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The Twinora suite's browser: starts Chromium for the suite's programs and shares it "
                       "among them over a socket only this user can reach.\n"
                       "Without options, opens a new window on each address given, or on the home page "
                       "(starting the browser when it does not run)."));
    parser.addPositionalArgument(QStringLiteral("address"), QStringLiteral("An address or a file to open."),
                                 QStringLiteral("[address…]"));
    const QCommandLineOption serve(QStringLiteral("serve"),
                                   QStringLiteral("Run the browser without opening a window, for the suite's "
                                                  "programs; ends at once when it already runs."));
    const QCommandLineOption headless(
        QStringLiteral("headless"),
        QStringLiteral("Run the browser headless (tests, machines without a display)."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    parser.addOption(serve);
    parser.addOption(headless);
    parser.addOption(help);
    parser.addPositionalArgument(QStringLiteral("address"),
                                 QStringLiteral("An http, https or file address, or a file, to open."),
                                 QStringLiteral("[address]"));
    // parse, unlike process, leaves errors and help to this function, which picks the exit codes
    // itself.
    if (!parser.parse(arguments)) {
        PrintError(parser.errorText() + QStringLiteral(" (see --help)"));
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(qUtf8Printable(parser.helpText()), stdout);
        return 0;
    }
    QString strError;
    QStringList urls =
        CBrowserCommandLine::Addresses(parser.positionalArguments(), QDir::currentPath(), &strError);
    // The message, not an empty list, tells failure: no arguments also give an empty list.
    if (!strError.isEmpty()) {
        PrintError(strError + QStringLiteral(" (see --help)"));
        return 2;
    }
    if (parser.isSet(serve) && !urls.isEmpty()) {
        PrintError(QStringLiteral("--serve opens no window: give no address with it (see --help)"));
        return 2;
    }
    // With --serve the list stays empty, which Arguments turns into a start without a window.
    if (!parser.isSet(serve) && urls.isEmpty())
        urls << CBrowserCommandLine::HomePage();

    if (!CHostPaths::PrepareRuntimeFolder(&strError)) {
        PrintError(strError);
        return 1;
    }
    // Uses the folder prepared above, and stays in scope until Serve returns, so the lock covers
    // the whole run of the event loop.
    const CInstanceGuard guard(CHostPaths::LockName(), CHostPaths::RuntimeFolder());
    if (guard.AlreadyExists())
        return urls.isEmpty() ? 0 : OpenWindowsInRunningHost(urls);
    return Serve(parser.isSet(headless), urls);
}

} // namespace Twinora::BrowserHost
