/*
 * Reaches the browser host's local socket by trying repeatedly, launching the host if the first
 * try fails. Connect() starts the clock and the first Attempt(); a failure goes to
 * AttemptFailed(), which starts the host at most once per Connect(), then gives up or sets the
 * timer for the next attempt. Each attempt has a new socket and a new number, which the queued
 * handlers compare so as to ignore older sockets. After Connected(), TakeSocket() hands the socket
 * over.
 */
#include "browser/host/CBrowserHostLauncher.h"

#include "browser/host/CHostPaths.h"
#include "browser/host/HostLogging.h"
#include "common/Programs.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QProcess>

namespace Twinora::BrowserHost {

namespace {
constexpr int kRetryMs = 50;
const QString kHostName = QStringLiteral("twinora-browser");
} // namespace

CBrowserHostLauncher::CBrowserHostLauncher(QObject* pParent) : QObject(pParent)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &CBrowserHostLauncher::Attempt);
}

// Defined here because the header only forward-declares QLocalSocket, and unique_ptr needs the
// full type to delete it.
CBrowserHostLauncher::~CBrowserHostLauncher() = default;

QString CBrowserHostLauncher::SocketPath()
{
    return CHostPaths::SocketPath();
}

QString CBrowserHostLauncher::HostExecutable()
{
    return FindSiblingProgram(kHostName);
}

void CBrowserHostLauncher::SetHost(const QString& strExecutable, const QStringList& extraArguments)
{
    m_strHost = strExecutable;
    m_hostArguments = extraArguments;
}

void CBrowserHostLauncher::Connect()
{
    // A retry still pending from an earlier Connect() would replace the new attempt's socket.
    m_retry.stop();
    m_clock.start();
    m_bHostStarted = false;
    Attempt();
}

std::unique_ptr<QLocalSocket> CBrowserHostLauncher::TakeSocket()
{
    // Disconnecting does not recall signals already queued; the new number makes their handlers
    // ignore them once the caller owns the socket.
    ++m_nAttempt;
    if (m_pSocket)
        m_pSocket->disconnect(this);
    return std::move(m_pSocket);
}

void CBrowserHostLauncher::Attempt()
{
    m_pSocket = std::make_unique<QLocalSocket>();
    // Queued: a local socket may connect or fail inside connectToServer(), and the caller must
    // not hear back from inside Connect(). A late signal of a socket already replaced is ignored.
    const quint64 nAttempt = ++m_nAttempt;
    connect(
        m_pSocket.get(), &QLocalSocket::connected, this,
        [this, nAttempt] {
            if (nAttempt != m_nAttempt || !m_pSocket || m_pSocket->state() != QLocalSocket::ConnectedState)
                return;
            m_pSocket->disconnect(this);
            Q_EMIT Connected();
        },
        Qt::QueuedConnection);
    connect(
        m_pSocket.get(), &QLocalSocket::errorOccurred, this,
        [this, nAttempt] {
            if (nAttempt == m_nAttempt)
                AttemptFailed();
        },
        Qt::QueuedConnection);
    m_pSocket->connectToServer(SocketPath());
}

void CBrowserHostLauncher::AttemptFailed()
{
    if (!m_pSocket || m_pSocket->state() == QLocalSocket::ConnectedState)
        return;
    // Read before reset() destroys the socket; the timeout message below quotes it.
    const QString strSocketError = m_pSocket->errorString();
    m_pSocket->disconnect(this);
    m_pSocket.reset();
    if (m_bStartHost && !m_bHostStarted) {
        m_bHostStarted = true;
        QString strError;
        if (!StartHost(&strError)) {
            Q_EMIT Failed(strError);
            return;
        }
    }
    // The time counts from Connect(), the host's start included, and is tested only after a
    // failure. With 10000 ms and retries 50 ms apart, that allows at most about 200 attempts.
    if (m_clock.elapsed() >= m_timeout.count()) {
        Q_EMIT Failed(QStringLiteral("the browser host did not answer on %1 within %2 s: %3")
                          .arg(SocketPath())
                          .arg(m_timeout.count() / 1000.0)
                          .arg(strSocketError));
        return;
    }
    m_retry.start();
}

bool CBrowserHostLauncher::StartHost(QString* pError)
{
    const QString strHost = m_strHost.isEmpty() ? HostExecutable() : m_strHost;
    if (strHost.isEmpty()) {
        *pError = QStringLiteral("cannot start the browser host: %1 is neither next to %2 nor on PATH")
                      .arg(kHostName, QCoreApplication::applicationFilePath());
        return false;
    }
    QProcess process;
    process.setProgram(strHost);
    process.setArguments(QStringList{QStringLiteral("--serve")} + m_hostArguments);
    // The host outlives this program; it must not keep this program's folder busy.
    process.setWorkingDirectory(QDir::rootPath());
    // Success means only that the process was launched, not that it listens yet, so
    // AttemptFailed() goes on retrying.
    if (!process.startDetached(&m_nStartedHost)) {
        *pError = QStringLiteral("cannot start the browser host %1: %2").arg(strHost, process.errorString());
        return false;
    }
    qCDebug(lcBrowserHost, "Started the browser host %s (process %lld)", qUtf8Printable(strHost),
            m_nStartedHost);
    return true;
}

} // namespace Twinora::BrowserHost
