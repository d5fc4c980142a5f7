/*
 * Listens to one browser window and turns its signals into calls on the dialog, while holding a
 * reference to the other window. A Ctrl-click is judged by CRedirectRule and is then left alone,
 * carried out in the same window or sent to the other one. The dialog holds the flag that a
 * redirect is under way; page events tell it to end the redirect. SetBrowser must come before
 * AdviseBrowser, which connects only to a window already set.
 */
#include "leapframe/core/CIEEvents.h"

#include "browser/IBrowserWindow.h"
#include "common/CSettingsStore.h"
#include "common/Logging.h"
#include "leapframe/core/CRedirectRule.h"
#include "leapframe/core/CVolleoDlg.h"
#include "leapframe/core/LeapframeTexts.h"

#include <QPointer>
#include <QTimer>

namespace Twinora::Leapframe {

using namespace Browser;

// Both settings are read once here, so a later change in the store does not reach an existing
// object.
CIEEvents::CIEEvents(CVolleoDlg* pDlg) : m_pDlg(pDlg)
{
    const CSettingsStore store;
    m_bBringForthOnDocComplete = store.GetProfileInt(Keys::Leapframe::BringForthOnDocComplete);
    m_bBringForthOnNavigate = store.GetProfileInt(Keys::Leapframe::BringForthOnNavigate);
}

CIEEvents::~CIEEvents()
{
    UnadviseBrowser();
}

// Replaces the reference only: connections already made stay with the former window until
// UnadviseBrowser is called.
void CIEEvents::SetBrowser(const CWindowRef& spBrowser)
{
    if (m_spBrowser != spBrowser)
        m_spBrowser = spBrowser;
}

void CIEEvents::SetOtherBrowser(const CWindowRef& spBrowser)
{
    if (m_spOtherBrowser != spBrowser)
        m_spOtherBrowser = spBrowser;
}

// Does nothing while already connected; connecting again would run each slot twice per signal.
void CIEEvents::AdviseBrowser()
{
    if (!m_spBrowser || IsAdvised())
        return;
    IBrowserWindow* pWindow = m_spBrowser.get();
    m_connections = {
        connect(pWindow, &IBrowserWindow::CtrlActivated, this, &CIEEvents::OnCtrlActivated),
        connect(pWindow, &IBrowserWindow::NavigateComplete, this, &CIEEvents::OnNavigateComplete),
        connect(pWindow, &IBrowserWindow::DocumentComplete, this, &CIEEvents::OnDocumentComplete),
        connect(pWindow, &IBrowserWindow::NewWindow, this, &CIEEvents::OnNewWindow),
        connect(pWindow, &IBrowserWindow::CommandFailed, this, &CIEEvents::OnCommandFailed),
        connect(pWindow, &IBrowserWindow::Closed, this, &CIEEvents::OnQuit),
    };
    if (!pWindow->IsVisible())
        pWindow->SetVisible(true);
}

void CIEEvents::UnadviseBrowser()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

// Taken by value because the retry clears the target frame. A refusal without a target is final,
// as the second attempt would be the same as the first.
void CIEEvents::Proceed(CNavigateRequest command)
{
    if (!m_spBrowser)
        return;
    if (m_spBrowser->Navigate(command))
        return;
    if (command.m_strTargetFrame.isEmpty())
        return;
    // A target the window does not have (a frame gone meanwhile, a window's name): its top.
    command.m_strTargetFrame.clear();
    m_spBrowser->Navigate(command);
}

void CIEEvents::OnCtrlActivated(const CCtrlActivation& activation)
{
    const bool bOtherThere = m_spOtherBrowser && m_spOtherBrowser->IsOpen();
    // The flag is true both while a redirect is under way and when there is no open window to
    // receive one. The Redirect branch below uses m_spOtherBrowser without a check, so it relies
    // on Decide not choosing Redirect in that case.
    const CRedirectDecision decision =
        CRedirectRule::Decide(activation, m_pDlg->m_bRedirecting || !bOtherThere);
    switch (decision.m_eAction) {
    case ERedirect::Ignore:
        qCDebug(lcLeapframe, "A Ctrl-click on %s is not a web address: left alone",
                qUtf8Printable(activation.m_strUrl));
        return;
    case ERedirect::InPlace:
        qCDebug(lcLeapframe, "A form with a file goes on in its own window: %s",
                qUtf8Printable(activation.m_strUrl));
        return;
    case ERedirect::Proceed:
        Proceed(decision.m_command);
        return;
    case ERedirect::Redirect:
        break;
    }
    // Marked and announced before navigating, so that events arriving from then on find the
    // redirect already begun.
    m_pDlg->m_bRedirecting = 1;
    m_pDlg->BeginRedirect(this, activation);
    if (!m_spOtherBrowser->Navigate(decision.m_command)) {
        m_pDlg->RedirectFailed(QStringLiteral("the other window refused the navigation"));
        return;
    }
    if (m_bBringForthOnNavigate == 1)
        m_spOtherBrowser->BringToFront();
}

// Only the first top-frame navigation since the last completed document ends the redirect. If two
// commit before the document completes, the second is ignored here; OnDocumentComplete then resets
// the flag.
void CIEEvents::OnNavigateComplete(const CFrame& frame, const QString&)
{
    if (!frame.m_bTop || m_bFirstNavigated)
        return;
    m_bFirstNavigated = true;
    m_pDlg->EndRedirect();
}

void CIEEvents::OnDocumentComplete(const CFrame& frame, const QString&)
{
    // The top frame's, whether or not its navigate-complete was seen: a window is reported
    // (and connected here) after its first page has committed.
    if (!frame.m_bTop || !m_spBrowser)
        return;
    m_bFirstNavigated = false;
    if (m_bBringForthOnDocComplete == 1)
        m_spBrowser->BringToFront();
    // Called even if OnNavigateComplete has already done so, so one page load can end the redirect
    // twice.
    m_pDlg->EndRedirect();
    // The desktop's caption follows the page's title; a page that names Leapframe itself keeps
    // the browser's own.
    const QString strCaption = m_spBrowser->LocationName().contains(QLatin1StringView("Leapframe"))
                                   ? QString()
                                   : QString::fromLatin1(kCaption);
    // Comparing first spares the browser a caption command when nothing has changed.
    if (m_spBrowser->Caption() != strCaption)
        m_spBrowser->SetCaption(strCaption);
}

void CIEEvents::OnNewWindow(CNewWindow&)
{
    // Told outside the event, which the browser's window must not wait on.
    QTimer::singleShot(0, m_pDlg, [pDlg = QPointer<CVolleoDlg>(m_pDlg)] {
        if (pDlg)
            pDlg->ShowNewWindowNotice();
    });
}

void CIEEvents::OnCommandFailed(const QString& strCommand, const QString& strError)
{
    // Only failed navigations reach the dialog; failures of other commands are dropped here.
    if (strCommand == QLatin1StringView("Navigate") || strCommand == QLatin1StringView("Page.navigate"))
        m_pDlg->NavigationFailed(this, strError);
}

// The dialog learns at once that the window is gone, while the rest waits for the event loop. With
// this object as the timer's context, HandleQuit is not called if the object is destroyed first.
void CIEEvents::OnQuit()
{
    m_pDlg->WindowGone(this);
    QTimer::singleShot(0, this, &CIEEvents::HandleQuit);
}

void CIEEvents::HandleQuit()
{
    // Disconnected meanwhile: the other window's closing has dealt with this one.
    if (!IsAdvised())
        return;
    m_pDlg->HandleBrowserQuit(this);
    // The window left open is an ordinary browser window again.
    if (m_spOtherBrowser && m_spOtherBrowser->IsOpen()) {
        QString strCaption = m_spOtherBrowser->Caption();
        strCaption.remove(QLatin1StringView(kCaptionPrefix));
        // A bare "%s" left after removing the prefix holds no text of its own, so it becomes the
        // empty caption, which OnDocumentComplete also uses to keep the browser's own.
        if (strCaption == QLatin1StringView("%s"))
            strCaption.clear();
        m_spOtherBrowser->SetCaption(strCaption);
    }
    // Comes last, so that the remaining window has been sent its caption before the dialog
    // finishes.
    m_pDlg->OnOK();
}

} // namespace Twinora::Leapframe
