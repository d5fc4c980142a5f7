#include "browser/cdp/CCdpBrowserHost.h"

#include "browser/cdp/CCdpBrowserWindow.h"
#include "browser/host/CBrowserCommandLine.h"
#include "common/Logging.h"

#include <QJsonArray>

namespace Twinora::Browser {

CCdpBrowserHost::CCdpBrowserHost(CTransportFactory transportFactory)
    : m_transportFactory(std::move(transportFactory))
{
    m_reconnectTimer.setInterval(2000);
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &CCdpBrowserHost::Start);
    connect(&m_connection, &CCdpConnection::Event, this, &CCdpBrowserHost::OnEvent);
    connect(&m_connection, &CCdpConnection::Outgoing, this, [this](const QByteArray& message) {
        if (m_pTransport)
            m_pTransport->Send(message);
    });
}

CCdpBrowserHost::~CCdpBrowserHost()
{
    // Windows that outlive the host read their last state and refuse commands.
    for (const auto& pWindow : m_windows)
        pWindow->MarkClosed();
    if (m_pTransport)
        m_pTransport->disconnect();
}

bool CCdpBrowserHost::CanSend() const
{
    return m_bConnected && m_pTransport && m_pTransport->IsOpen();
}

void CCdpBrowserHost::Connect(bool bStartBrowser)
{
    if (m_pTransport) {
        if (m_bConnected || !bStartBrowser)
            return; // connected, or an attempt is under way
        // An attempt that would not start the browser gives way to one that does.
        m_pTransport->disconnect();
        m_pTransport.release()->deleteLater();
    }
    m_pTransport = m_transportFactory(bStartBrowser);
    if (!m_pTransport)
        return;
    connect(m_pTransport.get(), &ICdpTransport::Opened, this, &CCdpBrowserHost::OnOpened);
    connect(m_pTransport.get(), &ICdpTransport::MessageReceived, &m_connection,
            &CCdpConnection::HandleMessage);
    connect(m_pTransport.get(), &ICdpTransport::Closed, this, &CCdpBrowserHost::OnClosed);
    m_pTransport->Open();
}

void CCdpBrowserHost::OnOpened()
{
    m_bConnected = true;
    qCDebug(lcBrowser, "Connected to %s", qUtf8Printable(m_pTransport->Description()));
    m_connection.Send(QStringLiteral("Target.setDiscoverTargets"), {{QStringLiteral("discover"), true}});
    Q_EMIT Connected();
    const QList<CCreateWindow> pending = std::exchange(m_pendingCreates, {});
    for (const CCreateWindow& request : pending)
        SendCreate(request);
}

void CCdpBrowserHost::OnClosed(const QString& strReason)
{
    const bool bWasConnected = m_bConnected;
    m_bConnected = false;
    qCDebug(lcBrowser, "The connection to the browser ended: %s", qUtf8Printable(strReason));
    m_connection.FailPending(QStringLiteral("the connection to the browser ended: ") + strReason);
    if (!m_pendingCreates.isEmpty()) {
        m_pendingCreates.clear();
        m_strError = strReason;
        qCWarning(lcBrowser, "Could not open a browser window: %s", qUtf8Printable(strReason));
        Q_EMIT CreateFailed(strReason);
    }
    // A browser that dies counts as every window quitting.
    const QList<std::shared_ptr<CCdpBrowserWindow>> windows = m_windows;
    for (const auto& pWindow : windows)
        CloseWindow(pWindow->Id());
    m_sessionWindows.clear();
    m_attaching.clear();
    if (m_pTransport) {
        m_pTransport->disconnect();
        m_pTransport.release()->deleteLater();
    }
    if (bWasConnected)
        Q_EMIT Disconnected();
    m_reconnectTimer.start();
}

QString CCdpBrowserHost::HomePage() const
{
    return m_strHomePage.isEmpty() ? BrowserHost::CBrowserCommandLine::HomePage() : m_strHomePage;
}

QList<CWindowRef> CCdpBrowserHost::Windows() const
{
    QList<CWindowRef> windows;
    for (const auto& pWindow : m_windows) {
        if (pWindow->IsReported())
            windows.append(pWindow);
    }
    return windows;
}

std::shared_ptr<CCdpBrowserWindow> CCdpBrowserHost::FindWindow(const QString& strTargetId) const
{
    for (const auto& pWindow : m_windows) {
        if (pWindow->Id() == strTargetId)
            return pWindow;
    }
    return nullptr;
}

bool CCdpBrowserHost::CreateWindow(const CCreateWindow& request)
{
    if (CanSend()) {
        SendCreate(request);
        return true;
    }
    // Sent once connected; a failure to reach or start the browser drops it (OnClosed).
    m_pendingCreates.append(request);
    m_reconnectTimer.stop();
    Connect(true);
    return true;
}

void CCdpBrowserHost::SendCreate(const CCreateWindow& request)
{
    QJsonObject params{{QStringLiteral("url"), request.m_strUrl.isEmpty() ? HomePage() : request.m_strUrl},
                       {QStringLiteral("newWindow"), true}};
    if (!request.m_bounds.isEmpty()) {
        params.insert(QStringLiteral("left"), request.m_bounds.x());
        params.insert(QStringLiteral("top"), request.m_bounds.y());
        params.insert(QStringLiteral("width"), request.m_bounds.width());
        params.insert(QStringLiteral("height"), request.m_bounds.height());
    }
    if (!request.m_bVisible)
        params.insert(QStringLiteral("windowState"), QStringLiteral("minimized"));
    m_connection.Send(QStringLiteral("Target.createTarget"), params, {}, [this](const CCdpReply& reply) {
        if (reply.IsError()) {
            m_strError = reply.m_strError;
            qCWarning(lcBrowser, "Could not open a browser window: %s", qUtf8Printable(reply.m_strError));
        }
    });
}

void CCdpBrowserHost::OnEvent(const QString& strSessionId, const QString& strMethod,
                              const QJsonObject& params)
{
    if (!strSessionId.isEmpty()) {
        const QString strTargetId = m_sessionWindows.value(strSessionId);
        if (const auto pWindow = FindWindow(strTargetId))
            pWindow->HandleEvent(strSessionId, strMethod, params);
        return;
    }
    if (strMethod == QStringLiteral("Target.targetCreated")) {
        OnTargetCreated(params.value(QStringLiteral("targetInfo")).toObject());
    } else if (strMethod == QStringLiteral("Target.targetDestroyed")) {
        CloseWindow(params.value(QStringLiteral("targetId")).toString());
    } else if (strMethod == QStringLiteral("Target.detachedFromTarget")) {
        const QString strDetached = params.value(QStringLiteral("sessionId")).toString();
        const QString strTargetId = m_sessionWindows.value(strDetached);
        const auto pWindow = FindWindow(strTargetId);
        if (pWindow && pWindow->SessionId() == strDetached)
            CloseWindow(strTargetId);
        else
            m_sessionWindows.remove(strDetached);
    }
}

void CCdpBrowserHost::OnTargetCreated(const QJsonObject& targetInfo)
{
    const QString strTargetId = targetInfo.value(QStringLiteral("targetId")).toString();
    if (targetInfo.value(QStringLiteral("type")).toString() != QStringLiteral("page") ||
        strTargetId.isEmpty() || FindWindow(strTargetId) || m_attaching.contains(strTargetId))
        return;
    m_attaching.insert(strTargetId);
    m_connection.Send(QStringLiteral("Target.attachToTarget"),
                      {{QStringLiteral("targetId"), strTargetId}, {QStringLiteral("flatten"), true}}, {},
                      [this, targetInfo, strTargetId](const CCdpReply& reply) {
                          m_attaching.remove(strTargetId);
                          if (reply.IsError()) {
                              // It closed before we got to it.
                              qCDebug(lcBrowser, "Could not attach to %s: %s", qUtf8Printable(strTargetId),
                                      qUtf8Printable(reply.m_strError));
                              return;
                          }
                          OnAttached(targetInfo,
                                     reply.m_result.value(QStringLiteral("sessionId")).toString());
                      });
}

void CCdpBrowserHost::OnAttached(const QJsonObject& targetInfo, const QString& strSessionId)
{
    auto pWindow = std::make_shared<CCdpBrowserWindow>(*this, targetInfo, strSessionId);
    m_windows.append(pWindow);
    m_sessionWindows.insert(strSessionId, pWindow->Id());
    const std::weak_ptr<CCdpBrowserWindow> pWeak = pWindow;
    const QString strUrl = targetInfo.value(QStringLiteral("url")).toString();
    pWindow->Setup([this, pWeak, strUrl] {
        const std::shared_ptr<CCdpBrowserWindow> pReady = pWeak.lock();
        if (!pReady || !pReady->IsOpen())
            return;
        // The opener hears of the new window first, as a browser tells a page's window.
        if (const auto pOpener = FindWindow(pReady->OpenerId())) {
            CNewWindow event;
            event.m_strUrl = strUrl;
            event.m_strOpenerId = pOpener->Id();
            Q_EMIT pOpener->NewWindow(event);
            if (event.m_bCancel)
                pReady->Quit();
        }
        if (pReady->IsOpen()) {
            pReady->SetReported();
            Q_EMIT WindowOpened(pReady);
        }
    });
}

void CCdpBrowserHost::CloseWindow(const QString& strTargetId)
{
    const std::shared_ptr<CCdpBrowserWindow> pWindow = FindWindow(strTargetId);
    if (!pWindow)
        return;
    m_windows.removeOne(pWindow);
    for (auto it = m_sessionWindows.begin(); it != m_sessionWindows.end();) {
        if (it.value() == strTargetId)
            it = m_sessionWindows.erase(it);
        else
            ++it;
    }
    pWindow->MarkClosed();
    if (pWindow->IsReported())
        Q_EMIT WindowClosed(pWindow);
}

void CCdpBrowserHost::AddChildSession(const QString& strSessionId, const QString& strTargetId)
{
    m_sessionWindows.insert(strSessionId, strTargetId);
}

void CCdpBrowserHost::RemoveSession(const QString& strSessionId)
{
    m_sessionWindows.remove(strSessionId);
}

} // namespace Twinora::Browser
