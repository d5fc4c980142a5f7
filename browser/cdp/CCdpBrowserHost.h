#pragma once

#include "browser/IBrowserHost.h"
#include "browser/IDesktopWindows.h"
#include "browser/cdp/CCdpConnection.h"
#include "browser/cdp/ICdpTransport.h"

#include <QHash>
#include <QTimer>

#include <functional>
#include <memory>

namespace Twinora::Browser {

class CCdpBrowserWindow;

// A Chromium browser reached through the DevTools protocol: every page target is a window. It
// discovers targets (Target.setDiscoverTargets), attaches a flattened session to each page the
// moment it appears, and reports it; a target that is destroyed, or a connection that ends,
// closes windows. After a lost connection it tries again every two seconds.
class CCdpBrowserHost final : public IBrowserHost
{
    Q_OBJECT

public:
    // Makes the transport of each connection attempt. bStartBrowser is set when a window is
    // wanted: the transport may then start the browser when none runs. Watching alone never
    // starts one.
    using CTransportFactory = std::function<std::unique_ptr<ICdpTransport>(bool bStartBrowser)>;

    explicit CCdpBrowserHost(CTransportFactory transportFactory);
    ~CCdpBrowserHost() override;

    // Connects (and, while the connection lasts, keeps the list of windows).
    void Start() { Connect(false); }

    QList<CWindowRef> Windows() const override;
    bool IsConnected() const override { return m_bConnected; }
    CCreateRequestId CreateWindow(const CCreateWindow& request) override;
    QString errorString() const override { return m_strError; }

    // What the layer does to windows on the desktop (size limits, titles): X11 when the
    // programs run there, else nothing; tests put a fake in.
    void SetDesktopWindows(std::unique_ptr<IDesktopWindows> pDesktop);
    IDesktopWindows* DesktopWindows() const { return m_pDesktop.get(); }

    // The address new windows and GoHome open: the Browser/HomePage setting, else the suite's
    // start page, unless set here.
    void SetHomePage(const QString& strUrl) { m_strHomePage = strUrl; }
    QString HomePage() const;
    CCdpConnection& Connection() { return m_connection; }
    std::shared_ptr<CCdpBrowserWindow> FindWindow(const QString& strTargetId) const;
    bool CanSend() const;

private:
    void Connect(bool bStartBrowser);
    void OnOpened();
    void OnClosed(const QString& strReason);
    void OnEvent(const QString& strSessionId, const QString& strMethod, const QJsonObject& params);
    void OnTargetCreated(const QJsonObject& targetInfo);
    void OnAttached(const QJsonObject& targetInfo, const QString& strSessionId);
    void CloseWindow(const QString& strTargetId);
    struct CCreation
    {
        CCreateWindow m_request;
        CCreateRequestId m_nId = 0;
        // What the window's first address carries for it to be found on the desktop by its
        // title (the browser titles a page without a title by its address), or empty.
        QString m_strMarker;
        QString m_strInitialUrl;
    };
    void SendCreate(CCreation creation);
    // Windows without bars: the opener page opens them one after the other.
    void SendCreatePopup(const CCreation& creation);
    void OpenNextPopup();
    void CreateOpener();
    void CloseOpener();
    void FailPopups(const QString& strError);
    void FailCreate(const CCreation& creation, const QString& strError);
    void ReportWhenReady(const std::shared_ptr<CCdpBrowserWindow>& pWindow);
    void Report(const std::shared_ptr<CCdpBrowserWindow>& pWindow, CCreateRequestId nRequest);

    CTransportFactory m_transportFactory;
    std::unique_ptr<ICdpTransport> m_pTransport;
    CCdpConnection m_connection;
    QTimer m_reconnectTimer;
    bool m_bConnected = false;
    QString m_strError;
    QString m_strHomePage;

    QList<std::shared_ptr<CCdpBrowserWindow>> m_windows; // in the order they were reported
    QHash<QString, QString> m_sessionWindows;            // session id → target id, children too
    QSet<QString> m_attaching;                           // target ids with an attach under way
    QList<CCreation> m_pendingCreates;                   // asked for while not connected
    // Windows asked for, by target id, until reported.
    QHash<QString, CCreation> m_requested;
    // The page of the layer's own that opens the windows without bars, as a user's click would:
    // one for all that are asked for together, minimised, closed when none waits for it.
    enum class EOpener
    {
        None,
        Creating,
        Ready
    };
    EOpener m_eOpener = EOpener::None;
    QString m_strOpenerId;
    QString m_strOpenerSession;
    // Windows without bars waiting for the opener; the first one is being opened while
    // m_bOpeningPopup (until its target is announced).
    QList<CCreation> m_popupQueue;
    bool m_bOpeningPopup = false;
    // Created targets whose id is not known yet: windows ready meanwhile wait, so that none is
    // reported as nobody's while it may be the one asked for.
    int m_nUnansweredCreates = 0;
    QList<std::weak_ptr<CCdpBrowserWindow>> m_waitingReports;
    std::unique_ptr<IDesktopWindows> m_pDesktop;

    friend class CCdpBrowserWindow;
    void AddChildSession(const QString& strSessionId, const QString& strTargetId);
    void RemoveSession(const QString& strSessionId);
    // New pages arrive paused while some window holds its navigations: a window such a page
    // opens is decided on before its first request leaves the browser.
    void UpdateHoldNewPages();
    void OnPageAutoAttached(const QJsonObject& params);
    bool m_bHoldNewPages = false;
    QHash<QString, QString> m_popupUrls; // target id → the address its opener asked for, until attached
};

} // namespace Twinora::Browser
