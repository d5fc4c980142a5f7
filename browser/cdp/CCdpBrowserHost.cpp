#include "browser/cdp/CCdpBrowserHost.h"

#include "browser/cdp/CCdpBrowserWindow.h"
#include "browser/host/CBrowserCommandLine.h"
#include "browser/x11/CX11DesktopWindows.h"
#include "common/Logging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace {

// The address of the page that opens a window without bars and closes again: never a window of
// the programs', in any program.
const QString kOpenerUrl = QStringLiteral("about:blank#twinora-opener");
// How long the browser gets to announce a window the opener asked for.
constexpr int kPopupWaitMs = 2000;

QString JsString(const QString& strText)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{strText}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

} // namespace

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
    SetDesktopWindows(CX11DesktopWindows::Open());
}

void CCdpBrowserHost::SetDesktopWindows(std::unique_ptr<IDesktopWindows> pDesktop)
{
    m_pDesktop = std::move(pDesktop);
    if (m_pDesktop)
        connect(m_pDesktop.get(), &IDesktopWindows::Changed, this, [this](quint32 nWindow) {
            for (const auto& pWindow : std::as_const(m_windows)) {
                if (pWindow->DesktopWindow() == nWindow)
                    pWindow->ApplyDesktop();
            }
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
    const QList<CCreation> pending = std::exchange(m_pendingCreates, {});
    for (const CCreation& creation : pending)
        SendCreate(creation);
}

void CCdpBrowserHost::OnClosed(const QString& strReason)
{
    const bool bWasConnected = m_bConnected;
    m_bConnected = false;
    qCDebug(lcBrowser, "The connection to the browser ended: %s", qUtf8Printable(strReason));
    m_connection.FailPending(QStringLiteral("the connection to the browser ended: ") + strReason);
    QList<CCreation> failed = std::exchange(m_pendingCreates, {});
    failed += m_requested.values();
    failed += std::exchange(m_popupQueue, {});
    m_requested.clear();
    m_eOpener = EOpener::None;
    m_strOpenerId.clear();
    m_strOpenerSession.clear();
    m_bOpeningPopup = false;
    m_nUnansweredCreates = 0;
    m_waitingReports.clear();
    for (const CCreation& creation : std::as_const(failed))
        FailCreate(creation, strReason);
    // A browser that dies counts as every window quitting.
    const QList<std::shared_ptr<CCdpBrowserWindow>> windows = m_windows;
    for (const auto& pWindow : windows)
        CloseWindow(pWindow->Id());
    m_sessionWindows.clear();
    m_popupUrls.clear();
    m_bHoldNewPages = false;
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

CCreateRequestId CCdpBrowserHost::CreateWindow(const CCreateWindow& request)
{
    const CCreation creation{request, NextRequestId(), {}, {}};
    if (CanSend()) {
        SendCreate(creation);
        return creation.m_nId;
    }
    // Sent once connected; a failure to reach or start the browser drops it (OnClosed).
    m_pendingCreates.append(creation);
    m_reconnectTimer.stop();
    Connect(true);
    return creation.m_nId;
}

void CCdpBrowserHost::FailCreate(const CCreation& creation, const QString& strError)
{
    m_strError = strError;
    qCWarning(lcBrowser, "Could not open a browser window: %s", qUtf8Printable(strError));
    Q_EMIT CreateFailed(strError, creation.m_nId);
}

void CCdpBrowserHost::SendCreate(CCreation creation)
{
    const CCreateWindow& request = creation.m_request;
    // A window the desktop must find opens blank first, at an address of its own: the browser
    // titles it by that address from the moment it maps it, so that its desktop window is found
    // at once by a title that no page of the user's ever shows and no page can guess.
    const bool bDesktop = m_pDesktop && CCdpBrowserWindow::NeedsDesktop(request);
    const QString strUrl = request.m_strUrl.isEmpty() ? HomePage() : request.m_strUrl;
    if (bDesktop) {
        creation.m_strMarker = QStringLiteral("twinora-window-%1")
                                   .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        creation.m_strInitialUrl = QStringLiteral("about:blank#") + creation.m_strMarker;
    } else {
        creation.m_strInitialUrl = strUrl;
    }
    if (!request.m_bBars) {
        SendCreatePopup(creation);
        return;
    }
    QJsonObject params{{QStringLiteral("url"), creation.m_strInitialUrl},
                       {QStringLiteral("newWindow"), true}};
    if (!request.m_bounds.isEmpty()) {
        params.insert(QStringLiteral("left"), request.m_bounds.x());
        params.insert(QStringLiteral("top"), request.m_bounds.y());
        params.insert(QStringLiteral("width"), request.m_bounds.width());
        params.insert(QStringLiteral("height"), request.m_bounds.height());
    }
    if (!request.m_bVisible)
        params.insert(QStringLiteral("windowState"), QStringLiteral("minimized"));
    ++m_nUnansweredCreates;
    m_connection.Send(
        QStringLiteral("Target.createTarget"), params, {}, [this, creation](const CCdpReply& reply) {
            m_nUnansweredCreates = std::max(0, m_nUnansweredCreates - 1);
            if (reply.IsError())
                FailCreate(creation, reply.m_strError);
            else
                m_requested.insert(reply.m_result.value(QStringLiteral("targetId")).toString(), creation);
            if (m_nUnansweredCreates == 0) {
                const QList<std::weak_ptr<CCdpBrowserWindow>> waiting = std::exchange(m_waitingReports, {});
                for (const auto& pWeak : waiting) {
                    if (const auto pWindow = pWeak.lock())
                        ReportWhenReady(pWindow);
                }
            }
        });
}

void CCdpBrowserHost::SendCreatePopup(const CCreation& creation)
{
    m_popupQueue.append(creation);
    OpenNextPopup();
}

void CCdpBrowserHost::OpenNextPopup()
{
    if (m_bOpeningPopup)
        return;
    if (m_popupQueue.isEmpty()) {
        CloseOpener();
        return;
    }
    if (m_eOpener == EOpener::None) {
        CreateOpener();
        return;
    }
    if (m_eOpener != EOpener::Ready)
        return;
    // The protocol makes only windows with bars; a page's popup has none. One at a time, so
    // that each announced window is the one asked for; the browser makes them one by one anyway.
    const CCreation& creation = m_popupQueue.first();
    const CCreateWindow& request = creation.m_request;
    QString strFeatures = QStringLiteral("popup,noopener");
    if (!request.m_bounds.isEmpty())
        strFeatures += QStringLiteral(",left=%1,top=%2,width=%3,height=%4")
                           .arg(request.m_bounds.x())
                           .arg(request.m_bounds.y())
                           .arg(request.m_bounds.width())
                           .arg(request.m_bounds.height());
    const QString strScript = QStringLiteral("window.open(%1, '_blank', %2), true")
                                  .arg(JsString(creation.m_strInitialUrl), JsString(strFeatures));
    m_bOpeningPopup = true;
    const CCreateRequestId nId = creation.m_nId;
    const auto failIfWaiting = [this, nId](const QString& strError) {
        if (!m_bOpeningPopup || m_popupQueue.isEmpty() || m_popupQueue.first().m_nId != nId)
            return;
        m_bOpeningPopup = false;
        FailCreate(m_popupQueue.takeFirst(), strError);
        OpenNextPopup();
    };
    m_connection.Send(QStringLiteral("Runtime.evaluate"),
                      {{QStringLiteral("expression"), strScript}, {QStringLiteral("userGesture"), true}},
                      m_strOpenerSession, [this, failIfWaiting](const CCdpReply& opened) {
                          if (opened.IsError()) {
                              failIfWaiting(opened.m_strError);
                              return;
                          }
                          // The window's target is normally announced before window.open
                          // returns; a slow one gets a moment.
                          QTimer::singleShot(kPopupWaitMs, this, [failIfWaiting] {
                              failIfWaiting(QStringLiteral("the browser opened no window"));
                          });
                      });
}

void CCdpBrowserHost::CreateOpener()
{
    // Off every display (the browser keeps a sliver of it on one) and minimised at once: the
    // browser does not minimise a window it creates, and the window manager would show it over
    // the programs' windows. A minimised page still opens windows.
    m_eOpener = EOpener::Creating;
    m_connection.Send(
        QStringLiteral("Target.createTarget"),
        {{QStringLiteral("url"), kOpenerUrl},
         {QStringLiteral("newWindow"), true},
         {QStringLiteral("left"), -10000},
         {QStringLiteral("top"), -10000},
         {QStringLiteral("width"), 1},
         {QStringLiteral("height"), 1}},
        {}, [this](const CCdpReply& reply) {
            if (m_eOpener != EOpener::Creating)
                return;
            if (reply.IsError()) {
                m_eOpener = EOpener::None;
                FailPopups(reply.m_strError);
                return;
            }
            const QString strOpener = reply.m_result.value(QStringLiteral("targetId")).toString();
            m_strOpenerId = strOpener;
            m_connection.Send(
                QStringLiteral("Browser.getWindowForTarget"), {{QStringLiteral("targetId"), strOpener}}, {},
                [this](const CCdpReply& window) {
                    if (window.IsError())
                        return;
                    m_connection.Send(
                        QStringLiteral("Browser.setWindowBounds"),
                        {{QStringLiteral("windowId"),
                          window.m_result.value(QStringLiteral("windowId")).toInt()},
                         {QStringLiteral("bounds"),
                          QJsonObject{{QStringLiteral("windowState"), QStringLiteral("minimized")}}}});
                });
            m_connection.Send(QStringLiteral("Target.attachToTarget"),
                              {{QStringLiteral("targetId"), strOpener}, {QStringLiteral("flatten"), true}},
                              {}, [this, strOpener](const CCdpReply& attached) {
                                  if (m_eOpener != EOpener::Creating || m_strOpenerId != strOpener)
                                      return;
                                  if (attached.IsError()) {
                                      CloseOpener();
                                      FailPopups(attached.m_strError);
                                      return;
                                  }
                                  m_strOpenerSession =
                                      attached.m_result.value(QStringLiteral("sessionId")).toString();
                                  m_eOpener = EOpener::Ready;
                                  OpenNextPopup();
                              });
        });
}

void CCdpBrowserHost::CloseOpener()
{
    // One still being created is closed once it is there: its answer finds it wanted no more.
    if (!m_strOpenerId.isEmpty())
        m_connection.Send(QStringLiteral("Target.closeTarget"),
                          {{QStringLiteral("targetId"), m_strOpenerId}});
    else if (m_eOpener == EOpener::Creating)
        return;
    m_eOpener = EOpener::None;
    m_strOpenerId.clear();
    m_strOpenerSession.clear();
    m_bOpeningPopup = false;
}

void CCdpBrowserHost::FailPopups(const QString& strError)
{
    m_bOpeningPopup = false;
    const QList<CCreation> failed = std::exchange(m_popupQueue, {});
    for (const CCreation& creation : failed)
        FailCreate(creation, strError);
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
    } else if (strMethod == QStringLiteral("Target.attachedToTarget")) {
        OnPageAutoAttached(params);
    } else if (strMethod == QStringLiteral("Target.targetCrashed")) {
        if (const auto pWindow = FindWindow(params.value(QStringLiteral("targetId")).toString()))
            pWindow->MarkCrashed();
    } else if (strMethod == QStringLiteral("Target.targetDestroyed")) {
        const QString strTargetId = params.value(QStringLiteral("targetId")).toString();
        if (!strTargetId.isEmpty() && strTargetId == m_strOpenerId) {
            // Closed by someone else: the window it was opening is not coming.
            m_eOpener = EOpener::None;
            m_strOpenerId.clear();
            m_strOpenerSession.clear();
            if (m_bOpeningPopup && !m_popupQueue.isEmpty()) {
                m_bOpeningPopup = false;
                FailCreate(m_popupQueue.takeFirst(), QStringLiteral("the page opening the window closed"));
            }
            OpenNextPopup();
        }
        CloseWindow(strTargetId);
    } else if (strMethod == QStringLiteral("Target.detachedFromTarget")) {
        const QString strDetached = params.value(QStringLiteral("sessionId")).toString();
        const QString strTargetId = m_sessionWindows.value(strDetached);
        const auto pWindow = FindWindow(strTargetId);
        if (pWindow && pWindow->SessionId() == strDetached)
            CloseWindow(strTargetId);
        else if (pWindow)
            pWindow->HandleEvent(strDetached, strMethod, params); // a held page's, which it opened
        else
            m_sessionWindows.remove(strDetached);
    }
}

void CCdpBrowserHost::OnTargetCreated(const QJsonObject& createdInfo)
{
    QJsonObject targetInfo = createdInfo;
    const QString strTargetId = targetInfo.value(QStringLiteral("targetId")).toString();
    if (targetInfo.value(QStringLiteral("type")).toString() != QStringLiteral("page") ||
        strTargetId.isEmpty() || FindWindow(strTargetId) || m_attaching.contains(strTargetId) ||
        strTargetId == m_strOpenerId || targetInfo.value(QStringLiteral("url")).toString() == kOpenerUrl)
        return;
    // A window without bars is the one the opener is opening.
    const QString strOpenerId = targetInfo.value(QStringLiteral("openerId")).toString();
    if (!strOpenerId.isEmpty() && strOpenerId == m_strOpenerId && m_bOpeningPopup &&
        !m_popupQueue.isEmpty()) {
        m_requested.insert(strTargetId, m_popupQueue.takeFirst());
        m_bOpeningPopup = false;
        // The next one is asked for once this one's attach is on its way.
        QMetaObject::invokeMethod(this, &CCdpBrowserHost::OpenNextPopup, Qt::QueuedConnection);
    }
    // A window a page opens is announced before it has an address; its opener was told it.
    if (const auto pOpener = FindWindow(strOpenerId);
        pOpener && targetInfo.value(QStringLiteral("url")).toString().isEmpty()) {
        const QString strUrl = pOpener->TakeOpenedUrl();
        targetInfo.insert(QStringLiteral("url"), strUrl);
        m_popupUrls.insert(strTargetId, strUrl);
    }
    m_attaching.insert(strTargetId);
    m_connection.Send(QStringLiteral("Target.attachToTarget"),
                      {{QStringLiteral("targetId"), strTargetId}, {QStringLiteral("flatten"), true}}, {},
                      [this, targetInfo, strTargetId](const CCdpReply& reply) {
                          m_attaching.remove(strTargetId);
                          if (reply.IsError()) {
                              m_popupUrls.remove(strTargetId);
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
    m_popupUrls.remove(targetInfo.value(QStringLiteral("targetId")).toString());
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
        const auto pOpener = FindWindow(pReady->OpenerId());
        // Its session answers while the page still waits for the opener's program to decide.
        if (pOpener && pOpener->WhenPopupDecided(pReady->Id(), [this, pWeak] {
                const auto pDecided = pWeak.lock();
                const auto pDecider = pDecided ? FindWindow(pDecided->OpenerId()) : nullptr;
                if (pDecided && pDecided->IsOpen() && !(pDecider && pDecider->CancelledPopup(pDecided->Id())))
                    ReportWhenReady(pDecided);
            }))
            return;
        if (pOpener && pOpener->CancelledPopup(pReady->Id()))
            return; // the program said no before its first request; it is closing
        // An opener that held the window's first request has raised NewWindow itself.
        if (pOpener && !pOpener->HoldsPopup(pReady->Id())) {
            CNewWindow event;
            event.m_strUrl = strUrl;
            event.m_strOpenerId = pOpener->Id();
            Q_EMIT pOpener->NewWindow(event);
            if (event.m_bCancel)
                pReady->Quit();
        }
        if (pReady->IsOpen())
            ReportWhenReady(pReady);
    });
}

void CCdpBrowserHost::ReportWhenReady(const std::shared_ptr<CCdpBrowserWindow>& pWindow)
{
    if (!pWindow->IsOpen() || pWindow->IsReported())
        return;
    if (m_nUnansweredCreates > 0) {
        m_waitingReports.append(pWindow);
        return;
    }
    const auto it = m_requested.constFind(pWindow->Id());
    if (it == m_requested.cend()) {
        Report(pWindow, 0);
        return;
    }
    const CCreation creation = it.value();
    m_requested.erase(it);
    // Placed, found on the desktop and on its page before the program hears of it.
    const std::weak_ptr<CCdpBrowserWindow> pWeak = pWindow;
    CCreateWindow request = creation.m_request;
    if (request.m_strUrl.isEmpty())
        request.m_strUrl = HomePage();
    pWindow->Prepare(request, creation.m_strMarker, [this, pWeak, nId = creation.m_nId] {
        if (const auto pPrepared = pWeak.lock(); pPrepared && pPrepared->IsOpen())
            Report(pPrepared, nId);
    });
}

void CCdpBrowserHost::Report(const std::shared_ptr<CCdpBrowserWindow>& pWindow, CCreateRequestId nRequest)
{
    pWindow->SetReported();
    Q_EMIT WindowOpened(pWindow, nRequest);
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
    UpdateHoldNewPages();
    if (pWindow->IsReported())
        Q_EMIT WindowClosed(pWindow);
}

void CCdpBrowserHost::UpdateHoldNewPages()
{
    bool bHold = false;
    for (const auto& pWindow : std::as_const(m_windows))
        bHold = bHold || (pWindow->IsOpen() && pWindow->IsInterceptingNavigations());
    if (bHold == m_bHoldNewPages || !CanSend())
        return;
    m_bHoldNewPages = bHold;
    // A page-level auto-attach does not bring the windows a page opens; the browser-level one
    // brings every new page, paused until it is told to run.
    m_connection.Send(
        QStringLiteral("Target.setAutoAttach"),
        {{QStringLiteral("autoAttach"), bHold},
         {QStringLiteral("waitForDebuggerOnStart"), bHold},
         {QStringLiteral("flatten"), true},
         {QStringLiteral("filter"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("page")},
                                                           {QStringLiteral("exclude"), false}}}}});
}

void CCdpBrowserHost::OnPageAutoAttached(const QJsonObject& params)
{
    const QString strSessionId = params.value(QStringLiteral("sessionId")).toString();
    QJsonObject targetInfo = params.value(QStringLiteral("targetInfo")).toObject();
    if (strSessionId.isEmpty())
        return;
    const QString strTargetId = targetInfo.value(QStringLiteral("targetId")).toString();
    if (targetInfo.value(QStringLiteral("url")).toString().isEmpty())
        targetInfo.insert(QStringLiteral("url"), m_popupUrls.value(strTargetId));
    const bool bWaiting = params.value(QStringLiteral("waitingForDebugger")).toBool();
    // The attach events of the host's own Target.attachToTarget come this way too, before their
    // answer, and never waiting (even for a paused page). A page auto-attached on creation
    // waits; one that was already open when auto-attach began is known, on another session.
    if (!bWaiting) {
        const auto pKnown = FindWindow(strTargetId);
        if (m_bHoldNewPages && !m_attaching.contains(strTargetId) && pKnown &&
            pKnown->SessionId() != strSessionId)
            m_connection.Send(QStringLiteral("Target.detachFromTarget"),
                              {{QStringLiteral("sessionId"), strSessionId}});
        return;
    }
    const auto pOpener = FindWindow(targetInfo.value(QStringLiteral("openerId")).toString());
    if (pOpener && pOpener->HoldNewWindow(strSessionId, targetInfo)) {
        m_sessionWindows.insert(strSessionId, pOpener->Id());
        return;
    }
    // Not one to decide on: the window is watched through the session attached on discovery.
    m_connection.Send(QStringLiteral("Runtime.runIfWaitingForDebugger"), {}, strSessionId);
    m_connection.Send(QStringLiteral("Target.detachFromTarget"),
                      {{QStringLiteral("sessionId"), strSessionId}});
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
