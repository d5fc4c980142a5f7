/*
 * Runs the browser as a child process and exchanges NUL-terminated messages with it over two
 * pipes. Start() puts the browser's ends on descriptors 3 and 4 and watches the host's ends with
 * notifiers. Send() queues a message and WritePipe() empties the queue as the pipe takes it, while
 * ReadPipe() turns incoming bytes into messages. Errors, end of file, CloseInput() and the
 * process's end all meet in ClosePipe(), which acts once; after it, Send() discards what it is
 * given. PipeClosed comes before Finished.
 */
#include "browser/host/CBrowserProcess.h"

#include "browser/host/HostLogging.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Twinora::BrowserHost {

namespace {

constexpr int kBrowserReadsFd = 3;
constexpr int kBrowserWritesFd = 4;
// Pipe ends are moved above this so that placing them on fds 3 and 4 in the child never
// overwrites one with the other, and so that dup2() always makes a copy without FD_CLOEXEC.
constexpr int kFirstHighFd = 10;
constexpr qsizetype kConsoleTail = 8192;

// Closes nFd in either case and returns -1 when it cannot be duplicated. If the pipes come as 3 to
// 6, they leave as 10 to 13 when those are free; unmoved, dup2(3, 3) would change nothing and
// descriptor 3 would close on exec.
int MoveHigh(int nFd)
{
    const int nHigh = ::fcntl(nFd, F_DUPFD_CLOEXEC, kFirstHighFd);
    ::close(nFd);
    return nHigh;
}

void CloseFd(int& nFd)
{
    if (nFd >= 0)
        ::close(nFd);
    nFd = -1;
}

} // namespace

CBrowserProcess::CBrowserProcess(QObject* pParent) : QObject(pParent)
{
    connect(&m_process, &QProcess::finished, this, [this](int nExitCode, QProcess::ExitStatus eStatus) {
        ReadConsole();
        // The pipe may still hold the last replies; read them before reporting the end.
        if (!m_bPipeClosed)
            ReadPipe();
        ClosePipe(QStringLiteral("the browser ended"));
        Q_EMIT Finished(nExitCode, eStatus == QProcess::CrashExit);
    });
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &CBrowserProcess::ReadConsole);
}

// Closing the pipe first lets the browser quit by itself. It gets 3 seconds, then is killed and
// waited for up to 3 more, so destruction can block for about 6.
CBrowserProcess::~CBrowserProcess()
{
    m_pReadNotifier.reset();
    m_pWriteNotifier.reset();
    CloseFd(m_nToBrowser);
    CloseFd(m_nFromBrowser);
    if (m_process.state() != QProcess::NotRunning) {
        // Without this, waitForFinished() would run the finished handler and emit signals from an
        // object being destroyed.
        m_process.disconnect(this);
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

bool CBrowserProcess::Start(const QString& strProgram, const QStringList& arguments, QString* pError)
{
    int toBrowser[2] = {-1, -1};
    int fromBrowser[2] = {-1, -1};
    if (::pipe2(toBrowser, O_CLOEXEC) != 0 || ::pipe2(fromBrowser, O_CLOEXEC) != 0) {
        *pError =
            QStringLiteral("cannot make the browser's pipe: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    int nChildReads = MoveHigh(toBrowser[0]);
    m_nToBrowser = MoveHigh(toBrowser[1]);
    m_nFromBrowser = MoveHigh(fromBrowser[0]);
    int nChildWrites = MoveHigh(fromBrowser[1]);
    if (nChildReads < 0 || nChildWrites < 0 || m_nToBrowser < 0 || m_nFromBrowser < 0) {
        *pError =
            QStringLiteral("cannot make the browser's pipe: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        CloseFd(nChildReads);
        CloseFd(nChildWrites);
        CloseFd(m_nToBrowser);
        CloseFd(m_nFromBrowser);
        return false;
    }

    // Runs in the child between fork and exec: only async-signal-safe calls.
    m_process.setChildProcessModifier([nChildReads, nChildWrites] {
        ::dup2(nChildReads, kBrowserReadsFd);
        ::dup2(nChildWrites, kBrowserWritesFd);
        // The host ignores SIGPIPE; an ignored signal would stay ignored across exec.
        ::signal(SIGPIPE, SIG_DFL);
    });
    m_process.setStandardInputFile(QProcess::nullDevice());
    // With debug logging the output goes to the host's own console and no tail is kept; otherwise
    // stderr joins stdout, the one channel ReadConsole() reads.
    if (lcBrowserHost().isDebugEnabled())
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    else
        m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(strProgram, arguments);
    // The host's copies of the browser's ends are closed next, whether or not the start worked:
    // while the host held a write end, ReadPipe() would never see end of file.
    const bool bStarted = m_process.waitForStarted(10000);
    ::close(nChildReads);
    ::close(nChildWrites);
    if (!bStarted) {
        *pError = QStringLiteral("cannot start %1: %2").arg(strProgram, m_process.errorString());
        CloseFd(m_nToBrowser);
        CloseFd(m_nFromBrowser);
        return false;
    }

    ::fcntl(m_nToBrowser, F_SETFL, ::fcntl(m_nToBrowser, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_nFromBrowser, F_SETFL, ::fcntl(m_nFromBrowser, F_GETFL) | O_NONBLOCK);
    m_pReadNotifier = std::make_unique<QSocketNotifier>(m_nFromBrowser, QSocketNotifier::Read);
    connect(m_pReadNotifier.get(), &QSocketNotifier::activated, this, &CBrowserProcess::ReadPipe);
    m_pWriteNotifier = std::make_unique<QSocketNotifier>(m_nToBrowser, QSocketNotifier::Write);
    // A pipe with room counts as writable all the time, so a notifier enabled with nothing queued
    // would fire without pause.
    m_pWriteNotifier->setEnabled(!m_outgoing.empty());
    connect(m_pWriteNotifier.get(), &QSocketNotifier::activated, this, &CBrowserProcess::WritePipe);
    qCDebug(lcBrowserHost, "Started %s (process %lld)", qUtf8Printable(strProgram), m_process.processId());
    return true;
}

void CBrowserProcess::Send(const QByteArray& message)
{
    if (m_bPipeClosed)
        return;
    QByteArray framed;
    framed.reserve(message.size() + 1);
    framed.append(message);
    framed.append('\0');
    m_outgoing.push_back(std::move(framed));
    // With more than one queued, an earlier message is still waiting and the notifier resumes in
    // order. A write error here emits PipeClosed before Send() returns.
    if (m_outgoing.size() == 1 && m_nToBrowser >= 0)
        WritePipe();
}

// m_nWritten is how much of the front message has gone. If the pipe takes 65536 bytes of a
// 100001-byte message and is then full, the notifier is enabled and the next call sends the
// remaining 34465.
void CBrowserProcess::WritePipe()
{
    while (!m_outgoing.empty()) {
        const QByteArray& front = m_outgoing.front();
        const ssize_t nWritten = ::write(m_nToBrowser, front.constData() + m_nWritten,
                                         static_cast<size_t>(front.size() - m_nWritten));
        if (nWritten < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            // ClosePipe() clears the queue and leaves front dangling, hence the immediate return.
            ClosePipe(QStringLiteral("writing to the browser failed: %1")
                          .arg(QString::fromLocal8Bit(strerror(errno))));
            return;
        }
        m_nWritten += nWritten;
        if (m_nWritten == front.size()) {
            m_outgoing.pop_front();
            m_nWritten = 0;
        }
    }
    if (m_pWriteNotifier)
        m_pWriteNotifier->setEnabled(!m_outgoing.empty());
}

void CBrowserProcess::ReadPipe()
{
    char buffer[65536];
    while (m_nFromBrowser >= 0) {
        const ssize_t nRead = ::read(m_nFromBrowser, buffer, sizeof buffer);
        if (nRead < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                ClosePipe(QStringLiteral("reading from the browser failed: %1")
                              .arg(QString::fromLocal8Bit(strerror(errno))));
            return;
        }
        if (nRead == 0) {
            ClosePipe(QStringLiteral("the browser closed its pipe"));
            return;
        }
        const QList<QByteArray> messages = m_framer.Append(buffer, nRead);
        if (const int nOversized = m_framer.TakeOversized())
            qCWarning(lcBrowserHost, "Dropped %d message(s) of the browser's larger than %lld bytes",
                      nOversized, static_cast<long long>(kMaxMessage));
        for (const QByteArray& message : messages) {
            Q_EMIT MessageReceived(message);
            // A receiver may have closed the pipe while handling the message; the rest of the
            // batch is then discarded.
            if (m_bPipeClosed)
                return;
        }
    }
}

// Closes both directions, so replies not yet read are lost.
void CBrowserProcess::CloseInput()
{
    ClosePipe(QStringLiteral("the host closed the pipe"));
}

void CBrowserProcess::Kill()
{
    if (m_process.state() != QProcess::NotRunning)
        m_process.kill();
}

void CBrowserProcess::ClosePipe(const QString& strReason)
{
    if (m_bPipeClosed)
        return;
    // Set before the signal, so that a receiver calling CloseInput() does not emit it again.
    m_bPipeClosed = true;
    m_pReadNotifier.reset();
    m_pWriteNotifier.reset();
    CloseFd(m_nToBrowser);
    CloseFd(m_nFromBrowser);
    m_outgoing.clear();
    qCDebug(lcBrowserHost, "Pipe closed: %s", qUtf8Printable(strReason));
    Q_EMIT PipeClosed(strReason);
}

void CBrowserProcess::ReadConsole()
{
    if (m_process.processChannelMode() == QProcess::ForwardedChannels)
        return;
    // Keeps the newest 8192 bytes: 8000 held and 500 new make 8500, and the oldest 308 go.
    m_consoleTail.append(m_process.readAllStandardOutput());
    if (m_consoleTail.size() > kConsoleTail)
        m_consoleTail = m_consoleTail.right(kConsoleTail);
}

} // namespace Twinora::BrowserHost
