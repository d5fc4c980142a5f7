/*
 * Carries NUL-terminated messages over a local socket, which is either connected here by path or
 * handed over, already connected, by a launcher. Open starts one of the two ways, and both end in
 * Adopt, which takes ownership of the socket and wires its signals. From then on ReadMessages cuts
 * the incoming bytes into messages, and Send adds the terminator to outgoing ones. Whether
 * m_pLauncher is set decides which way is taken.
 */
#include "browser/cdp/CLocalSocketTransport.h"

#include "browser/host/CBrowserHostLauncher.h"
#include "common/Logging.h"

#include <QTimer>

namespace Twinora::Browser {

namespace {
// Bounds how far the buffer may grow while the end of a message is awaited.
constexpr qsizetype kMaxMessage = 64 * 1024 * 1024;
} // namespace

CLocalSocketTransport::CLocalSocketTransport(const QString& strSocketPath) : m_strSocketPath(strSocketPath) {}

CLocalSocketTransport::CLocalSocketTransport(const QString& strSocketPath, bool bStartHost,
                                             const QStringList& hostArguments)
    : m_strSocketPath(strSocketPath), m_pLauncher(std::make_unique<BrowserHost::CBrowserHostLauncher>())
{
    m_pLauncher->SetStartHost(bStartHost);
    if (!hostArguments.isEmpty())
        m_pLauncher->SetHost(BrowserHost::CBrowserHostLauncher::HostExecutable(), hostArguments);
    connect(m_pLauncher.get(), &BrowserHost::CBrowserHostLauncher::Connected, this,
            [this] { Adopt(m_pLauncher->TakeSocket()); });
    connect(m_pLauncher.get(), &BrowserHost::CBrowserHostLauncher::Failed, this,
            [this](const QString& strError) { Q_EMIT Closed(strError); });
}

std::unique_ptr<CLocalSocketTransport> CLocalSocketTransport::ForSuiteHost(bool bStartHost,
                                                                           const QStringList& hostArguments)
{
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<CLocalSocketTransport>(new CLocalSocketTransport(
        BrowserHost::CBrowserHostLauncher::SocketPath(), bStartHost, hostArguments));
}

// The socket is destroyed after this body has run and may still signal a disconnect then; without
// this the handlers would run on a half-destroyed transport.
CLocalSocketTransport::~CLocalSocketTransport()
{
    if (m_pSocket)
        m_pSocket->disconnect(this);
}

void CLocalSocketTransport::Open()
{
    // Half a message left from an earlier connection would otherwise be glued to the first one of
    // the new connection.
    m_buffer.clear();
    m_bClosedReported = false;
    if (m_pLauncher) {
        m_pLauncher->Connect();
        return;
    }
    auto pSocket = std::make_unique<QLocalSocket>();
    QLocalSocket* pRaw = pSocket.get();
    connect(pRaw, &QLocalSocket::connected, this, [this] { Q_EMIT Opened(); });
    Adopt(std::move(pSocket));
    // Comes last, so that the handlers are in place before the attempt can succeed or fail.
    pRaw->connectToServer(m_strSocketPath);
}

void CLocalSocketTransport::Adopt(std::unique_ptr<QLocalSocket> pSocket)
{
    if (!pSocket) {
        Q_EMIT Closed(QStringLiteral("no connection to the browser host"));
        return;
    }
    // Replacing the old socket destroys it, and its disconnect must not be reported as the end of
    // the new connection.
    if (m_pSocket)
        m_pSocket->disconnect(this);
    m_pSocket = std::move(pSocket);
    QLocalSocket* pRaw = m_pSocket.get();
    // An ending can raise both an error and a disconnect; the first one gives the reason and the
    // second is swallowed until Open resets the flag.
    const auto reportClosed = [this](const QString& strReason) {
        if (m_bClosedReported)
            return;
        m_bClosedReported = true;
        Q_EMIT Closed(strReason);
    };
    connect(pRaw, &QLocalSocket::readyRead, this, &CLocalSocketTransport::ReadMessages);
    connect(pRaw, &QLocalSocket::disconnected, this,
            [reportClosed] { reportClosed(QStringLiteral("disconnected")); });
    connect(pRaw, &QLocalSocket::errorOccurred, this,
            [this, pRaw, reportClosed](QLocalSocket::LocalSocketError) {
                // An error that leaves the socket connected does not end the connection.
                if (pRaw->state() != QLocalSocket::ConnectedState)
                    reportClosed(pRaw->errorString());
            });
    // A socket the launcher connected is open already.
    if (m_pLauncher && pRaw->state() == QLocalSocket::ConnectedState) {
        QTimer::singleShot(0, this, [this] { Q_EMIT Opened(); });
        // Bytes that came before readyRead was connected raise no signal here, so they are fetched
        // explicitly.
        if (pRaw->bytesAvailable() > 0)
            QTimer::singleShot(0, this, &CLocalSocketTransport::ReadMessages);
    }
}

qint64 CLocalSocketTransport::StartedHostId() const
{
    return m_pLauncher ? m_pLauncher->StartedHostId() : 0;
}

bool CLocalSocketTransport::IsOpen() const
{
    return m_pSocket && m_pSocket->state() == QLocalSocket::ConnectedState;
}

void CLocalSocketTransport::Send(const QByteArray& message)
{
    if (!IsOpen())
        return;
    m_pSocket->write(message);
    // The length is given because the text "\0" would count as empty without it.
    m_pSocket->write("\0", 1);
}

void CLocalSocketTransport::Close()
{
    if (m_pSocket)
        m_pSocket->abort();
}

// Emits each complete message and keeps the unfinished rest for the next read. With "{1}", NUL,
// "{2}", NUL, "{3" in the buffer, the NULs are at 3 and 7, two messages go out, and the first 8
// bytes are removed, leaving "{3".
void CLocalSocketTransport::ReadMessages()
{
    if (!m_pSocket)
        return;
    m_buffer += m_pSocket->readAll();
    qsizetype nStart = 0;
    for (qsizetype nEnd = m_buffer.indexOf('\0'); nEnd >= 0; nEnd = m_buffer.indexOf('\0', nStart)) {
        const QByteArray message = m_buffer.mid(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        Q_EMIT MessageReceived(message);
        // A receiver may have closed the transport; what is still buffered is then not delivered,
        // and Open clears it.
        if (!IsOpen())
            return;
    }
    m_buffer.remove(0, nStart);
    if (m_buffer.size() > kMaxMessage) {
        qCWarning(lcBrowser, "A message from the browser host is larger than %lld bytes; disconnecting",
                  static_cast<long long>(kMaxMessage));
        m_pSocket->abort();
    }
}

} // namespace Twinora::Browser
