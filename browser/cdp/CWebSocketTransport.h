#pragma once

#include "browser/cdp/ICdpTransport.h"

#include <QUrl>
#include <QWebSocket>

namespace Twinora::Browser {

// The protocol over a websocket: a browser the user started with --remote-debugging-port.
// Only loopback addresses are accepted: the endpoint has no authentication, and whoever can reach
// it can drive the browser, so it is never looked for on another machine.
class CWebSocketTransport final : public ICdpTransport
{
    Q_OBJECT

public:
    explicit CWebSocketTransport(const QUrl& url);

    void Open() override;
    bool IsOpen() const override;
    void Send(const QByteArray& message) override;
    void Close() override;
    QString Description() const override { return m_url.toString(); }

    // The websocket address a setting names: either the address itself (ws://127.0.0.1:PORT/…)
    // or the path of a DevToolsActivePort file (the port on its first line, the browser's path on
    // its second). Returns an empty address, with the reason, when neither works.
    static QUrl ResolveEndpoint(const QString& strSetting, QString& strError);
    static bool IsLoopback(const QUrl& url);

private:
    QUrl m_url;
    QWebSocket m_socket;
    bool m_bClosing = false;
};

} // namespace Twinora::Browser
