#include "CLocalSocketTransport.h"

#include "Logging.h"

namespace Twinora::Browser {

namespace {
constexpr qsizetype kMaxMessage = 64 * 1024 * 1024;
} // namespace

CLocalSocketTransport::CLocalSocketTransport(const QString& strSocketPath) : m_strSocketPath(strSocketPath)
{
    connect(&m_socket, &QLocalSocket::connected, this, &CLocalSocketTransport::Opened);
    connect(&m_socket, &QLocalSocket::readyRead, this, &CLocalSocketTransport::ReadMessages);
    connect(&m_socket, &QLocalSocket::disconnected, this,
            [this] { Q_EMIT Closed(QStringLiteral("disconnected")); });
    connect(&m_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError) {
        if (m_socket.state() != QLocalSocket::ConnectedState)
            Q_EMIT Closed(m_socket.errorString());
    });
}

void CLocalSocketTransport::Open()
{
    m_buffer.clear();
    m_socket.connectToServer(m_strSocketPath);
}

bool CLocalSocketTransport::IsOpen() const
{
    return m_socket.state() == QLocalSocket::ConnectedState;
}

void CLocalSocketTransport::Send(const QByteArray& message)
{
    if (!IsOpen())
        return;
    m_socket.write(message);
    m_socket.write("\0", 1);
}

void CLocalSocketTransport::Close()
{
    m_socket.abort();
}

void CLocalSocketTransport::ReadMessages()
{
    m_buffer += m_socket.readAll();
    qsizetype nStart = 0;
    for (qsizetype nEnd = m_buffer.indexOf('\0'); nEnd >= 0; nEnd = m_buffer.indexOf('\0', nStart)) {
        const QByteArray message = m_buffer.mid(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        Q_EMIT MessageReceived(message);
        if (!IsOpen())
            return;
    }
    m_buffer.remove(0, nStart);
    if (m_buffer.size() > kMaxMessage) {
        qCWarning(lcBrowser, "A message from the browser host is larger than %lld bytes; disconnecting",
                  static_cast<long long>(kMaxMessage));
        m_socket.abort();
    }
}

} // namespace Twinora::Browser
