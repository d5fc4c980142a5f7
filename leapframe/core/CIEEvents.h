#pragma once

#include "browser/BrowserTypes.h"

#include <QList>
#include <QMetaObject>
#include <QObject>

namespace Twinora::Leapframe {

class CVolleoDlg;

// The sink of one of the two windows: a link or form Ctrl-clicked in it goes to the other window
// (by CRedirectRule), a completed top document brings the window forth and puts the caption
// prefix back, a window a page opens is told to the user, and the window's quit starts the
// closing (CVolleoDlg::HandleBrowserQuit).
class CIEEvents final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CIEEvents)

public:
    // Reads BringForthOnNavigate and BringForthOnDocComplete.
    explicit CIEEvents(CVolleoDlg* pDlg);
    ~CIEEvents() override;

    void SetBrowser(const Browser::CWindowRef& spBrowser);
    void SetOtherBrowser(const Browser::CWindowRef& spBrowser);
    Browser::CWindowRef GetBrowser() const { return m_spBrowser; }
    Browser::CWindowRef GetOtherBrowser() const { return m_spOtherBrowser; }

    // Connects the handlers to the window's events and shows it; a second call does nothing.
    void AdviseBrowser();
    void UnadviseBrowser();
    bool IsAdvised() const { return !m_connections.isEmpty(); }

    // Carries a Ctrl-click out in this sink's own window, as the user clicked it: in its frame
    // or named target, else (a target the window does not have) at its top.
    void Proceed(Browser::CNavigateRequest command);

    // The handlers, public for the tests that play the browser.
    void OnCtrlActivated(const Browser::CCtrlActivation& activation);
    void OnNavigateComplete(const Browser::CFrame& frame, const QString& strUrl);
    void OnDocumentComplete(const Browser::CFrame& frame, const QString& strUrl);
    void OnNewWindow(Browser::CNewWindow& event);
    void OnCommandFailed(const QString& strCommand, const QString& strError);
    // The window closed: handled on the next turn of the event loop, once every window the
    // same cause closed (the whole browser quitting) is known to be gone.
    void OnQuit();

    int m_bBringForthOnDocComplete = 1;
    int m_bBringForthOnNavigate = 1;

private:
    void HandleQuit();

    CVolleoDlg* m_pDlg;
    // Stands for the first navigate-complete's frame: set by the top frame's first one since the
    // last completed top document, whose commit lets Ctrl-clicks go across again.
    bool m_bFirstNavigated = false;
    Browser::CWindowRef m_spBrowser;
    Browser::CWindowRef m_spOtherBrowser;
    // The connection to the window's events (the cookie): empty while not connected.
    QList<QMetaObject::Connection> m_connections;
};

} // namespace Twinora::Leapframe
