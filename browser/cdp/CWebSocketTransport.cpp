#include "browser/cdp/CWebSocketTransport.h"

#include "common/PrivateFiles.h"

#include <QHostAddress>
#include <QTimer>

namespace Twinora::Browser {

namespace {
// Replies such as a page's full frame tree or a large response body are big.
constexpr qint64 kMaxMessage = 64 * 1024 * 1024;
// A DevToolsActivePort file holds a port and a path: a few dozen bytes.
constexpr qint64 kMaxPortFile = 4096;
} // namespace

CWebSocketTransport::CWebSocketTransport(const QUrl& url) : m_url(url)
{
    m_socket.setMaxAllowedIncomingMessageSize(kMaxMessage);
    m_socket.setMaxAllowedIncomingFrameSize(kMaxMessage);
    connect(&m_socket, &QWebSocket::connected, this, &CWebSocketTransport::Opened);
    connect(&m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& strMessage) { Q_EMIT MessageReceived(strMessage.toUtf8()); });
    connect(&m_socket, &QWebSocket::disconnected, this, [this] {
        Q_EMIT Closed(m_socket.errorString().isEmpty() ? QStringLiteral("disconnected")
                                                       : m_socket.errorString());
    });
}

bool CWebSocketTransport::IsLoopback(const QUrl& url)
{
    const QString strHost = url.host();
    if (strHost == QStringLiteral("localhost"))
        return true;
    const QHostAddress address(strHost);
    return !address.isNull() && address.isLoopback();
}

void CWebSocketTransport::Open()
{
    if (!IsLoopback(m_url) || m_url.scheme() != QStringLiteral("ws")) {
        QTimer::singleShot(0, this,
                           [this] { Q_EMIT Closed(QStringLiteral("not a loopback ws:// address")); });
        return;
    }
    // No Origin header: the browser refuses websocket upgrades that carry one.
    m_socket.open(m_url);
}

bool CWebSocketTransport::IsOpen() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void CWebSocketTransport::Send(const QByteArray& message)
{
    if (IsOpen())
        m_socket.sendTextMessage(QString::fromUtf8(message));
}

void CWebSocketTransport::Close()
{
    m_socket.close();
}

QUrl CWebSocketTransport::ResolveEndpoint(const QString& strSetting, QString& strError)
{
    const QString strValue = strSetting.trimmed();
    QUrl url;
    if (strValue.startsWith(QStringLiteral("ws://")) || strValue.startsWith(QStringLiteral("wss://"))) {
        url = QUrl(strValue);
    } else {
        // Only a small regular file, opened without waiting: a FIFO named here would hold the
        // program before it can even answer Ctrl+C, a device would feed it without end.
        QByteArray bytes;
        QString strWhy;
        if (!ReadRegularFile(strValue, bytes, strWhy, kMaxPortFile)) {
            strError = QStringLiteral("%1: %2").arg(strValue, strWhy);
            return {};
        }
        const QList<QByteArray> lines = bytes.split('\n');
        bool bOk = false;
        const int nPort = lines.value(0).trimmed().toInt(&bOk);
        const QString strPath = QString::fromUtf8(lines.value(1).trimmed());
        if (!bOk || nPort <= 0 || nPort > 65535 || !strPath.startsWith(u'/')) {
            strError = QStringLiteral("%1 is not a DevToolsActivePort file").arg(strValue);
            return {};
        }
        url = QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(nPort).arg(strPath));
    }
    if (!url.isValid() || url.scheme() != QStringLiteral("ws") || !IsLoopback(url)) {
        strError =
            QStringLiteral("%1: only ws:// addresses on this machine (127.0.0.1, ::1, localhost) are used")
                .arg(strValue);
        return {};
    }
    return url;
}

} // namespace Twinora::Browser
