/*
 * Runs the pair's life from creation to end. OnInitDialog loads the settings and requests two
 * windows; the host's WindowOpened signals are matched to the sinks by request id, and the sinks
 * are paired once both have a window. Closing one window comes in through HandleBrowserQuit, which
 * settles what becomes of the other. A redirect is tracked from BeginRedirect to EndRedirect, with
 * a timer and the failure handlers as its other ways out. Every end goes through End, which emits
 * Ended at most once.
 */
#include "leapframe/core/CVolleoDlg.h"

#include "browser/IBrowserHost.h"
#include "browser/IBrowserWindow.h"
#include "common/CSettingsStore.h"
#include "common/CStringTable.h"
#include "common/Logging.h"
#include "leapframe/core/CIEEvents.h"
#include "leapframe/core/CPairPlacement.h"
#include "leapframe/core/CRedirectRule.h"
#include "leapframe/core/CVolleoDlgAutoProxy.h"
#include "leapframe/core/ILeapframePrompts.h"
#include "leapframe/core/LeapframeTexts.h"

namespace Twinora::Leapframe {

using namespace Browser;

CVolleoDlg::CVolleoDlg(IBrowserHost& host, ILeapframePrompts& prompts, const CStringTable& texts,
                       std::function<QList<QRect>()> workAreas)
    : m_host(host), m_prompts(prompts), m_texts(texts), m_workAreas(std::move(workAreas))
{
    m_redirectTimer.setSingleShot(true);
    // In milliseconds, so ten seconds unless SetRedirectTimeout changes it.
    m_redirectTimer.setInterval(10000);
    connect(&m_redirectTimer, &QTimer::timeout, this, [this] {
        qCDebug(lcLeapframe, "The redirected page did not commit: Ctrl-clicks redirect again");
        EndRedirect();
    });
    connect(&m_host, &IBrowserHost::WindowOpened, this, &CVolleoDlg::OnWindowOpened);
    connect(&m_host, &IBrowserHost::CreateFailed, this, &CVolleoDlg::OnCreateFailed);
}

CVolleoDlg::~CVolleoDlg()
{
    // The proxy is not owned and may live longer; with its pointer cleared, a later release or bus
    // departure does not call into this object.
    if (m_pAutoProxy)
        m_pAutoProxy->m_pDialog = nullptr;
    delete m_pSinks[1];
    delete m_pSinks[0];
}

QString CVolleoDlg::Text(int nId) const
{
    // With an offset of 200, for example, kIdsYes (106) loads string 306.
    return m_texts.LoadString(nId + m_nLangOffset);
}

void CVolleoDlg::OnInitDialog(int nLangOffset)
{
    m_bRedirecting = 0;
    const CSettingsStore store;
    m_bPlaceWindows = store.GetProfileInt(Keys::Leapframe::PlaceWindows);
    m_nCloseOption = store.GetProfileInt(Keys::Leapframe::CloseOption);
    m_nLangOffset = nLangOffset;
    CreateBrowserPair();
}

void CVolleoDlg::CreateBrowserPair()
{
    std::array<QRect, 2> bounds;
    // With any other setting, or without a work area function, both rectangles stay empty and the
    // browser chooses the places.
    if (m_bPlaceWindows == 1 && m_workAreas)
        bounds = PlaceBrowserPair(m_workAreas());
    for (size_t i = 0; i < 2; ++i) {
        m_pSinks[i] = new CIEEvents(this);
        CCreateWindow request(QString(), bounds[i]);
        // The desktop's caption is the program's from the start; a completed page may give it
        // back to the browser (a title that names Leapframe itself).
        request.m_strCaption = QString::fromLatin1(kCaption);
        m_nRequests[i] = m_host.CreateWindow(request);
        // Id 0 means the request was refused at once. It is passed on as 0, which OnCreateFailed
        // accepts without matching it to a pending request, and the loop stops before asking for
        // another window.
        if (m_nRequests[i] == 0) {
            OnCreateFailed(m_host.errorString(), 0);
            return;
        }
    }
}

void CVolleoDlg::OnWindowOpened(const CWindowRef& window, CCreateRequestId nRequest)
{
    // 0 also marks a slot with no request pending, so an id of 0 would wrongly match a sink that
    // already has its window.
    if (nRequest == 0 || m_bEnded)
        return;
    for (size_t i = 0; i < 2; ++i) {
        if (m_nRequests[i] != nRequest)
            continue;
        m_nRequests[i] = 0;
        m_pSinks[i]->SetBrowser(window);
        m_pSinks[i]->AdviseBrowser();
    }
    // The windows may open in either order; the first one to arrive leaves here, and the second
    // completes the pair.
    if (m_bPaired || !m_pSinks[0]->GetBrowser() || !m_pSinks[1]->GetBrowser())
        return;
    // The pairing never changes afterwards.
    m_pSinks[0]->SetOtherBrowser(m_pSinks[1]->GetBrowser());
    m_pSinks[1]->SetOtherBrowser(m_pSinks[0]->GetBrowser());
    m_bPaired = true;
}

void CVolleoDlg::OnCreateFailed(const QString& strError, CCreateRequestId nRequest)
{
    // A failure with a nonzero id counts only if it belongs to one of this pair's pending
    // requests, as the host may report others.
    if (m_bEnded || (nRequest != 0 && nRequest != m_nRequests[0] && nRequest != m_nRequests[1]))
        return;
    qCWarning(lcLeapframe, "The pair of windows cannot be made: %s", qUtf8Printable(strError));
    m_nRequests = {0, 0};
    // Half a pair is no use: a window already made goes again.
    for (CIEEvents* pSink : m_pSinks) {
        if (pSink && pSink->GetBrowser()) {
            // Disconnected before Quit, so that this closing is not taken for the user's and
            // handled by HandleBrowserQuit.
            pSink->UnadviseBrowser();
            pSink->GetBrowser()->Quit();
        }
    }
    m_prompts.ShowStartFailure(Text(kIdsCannotStart));
    End();
}

void CVolleoDlg::HandleBrowserQuit(CIEEvents* pSink)
{
    // The other sink is disconnected before anything is decided, so closing its window below does
    // not start a second round of this method.
    CIEEvents* pOther = pSink == m_pSinks[0] ? m_pSinks[1] : m_pSinks[0];
    if (pOther)
        pOther->UnadviseBrowser();
    // The browser quit with both windows: nothing is left to ask about.
    const CWindowRef spOther = pSink->GetOtherBrowser();
    if (!spOther || !spOther->IsOpen() || !m_host.IsConnected()) {
        pSink->UnadviseBrowser();
        return;
    }
    // Read at the moment of closing, unlike m_nCloseOption, which OnInitDialog loaded.
    const int bShowCloseWarning = CSettingsStore().GetProfileInt(Keys::Leapframe::ShowCloseWarning);
    const auto leaveOpen = [&] {
        if (bShowCloseWarning == 1)
            ShowDisabledNotice();
        pSink->UnadviseBrowser();
    };
    const auto closeOther = [&] {
        pSink->UnadviseBrowser();
        if (!spOther->Quit())
            qCWarning(lcLeapframe, "The other window could not be closed");
    };
    // 0 leaves the other window open, 1 closes it and 2 asks the user.
    switch (m_nCloseOption) {
    case 0:
        leaveOpen();
        break;
    case 1:
        closeOther();
        break;
    case 2:
        AskLeaveOtherOpen();
        if (m_bLeaveOtherOpen == 1)
            leaveOpen();
        else
            closeOther();
        break;
    default:
        break;
    }
}

void CVolleoDlg::AskLeaveOtherOpen()
{
    CCloseQuestion question;
    question.m_strMessage = Text(kIdsLeaveOtherOpen);
    question.m_strCheckLabel = Text(kIdsDontShowAgain);
    question.m_strYes = Text(kIdsYes);
    question.m_strNo = Text(kIdsNo);
    m_prompts.RunCloseQuestion(question);
    m_bLeaveOtherOpen = question.m_nAnswer == 1 ? 1 : 0;
    // The stored value is the reverse of the answer: Yes (1) is saved as CloseOption 0, leave
    // open, and No (0) as 1, close. m_nCloseOption itself keeps its value until OnInitDialog reads
    // the setting again.
    if (question.m_bDontShowAgain)
        CSettingsStore().WriteProfileInt(Keys::Leapframe::CloseOption, m_bLeaveOtherOpen == 1 ? 0 : 1);
}

void CVolleoDlg::ShowDisabledNotice()
{
    CDisabledNotice notice;
    notice.m_strMessage = Text(kIdsDisabled);
    notice.m_strCheckLabel = Text(kIdsDontShowAgain);
    notice.m_strOk = Text(kIdsOk);
    m_prompts.RunDisabledNotice(notice);
    if (notice.m_bDontShowAgain)
        CSettingsStore().WriteProfileInt(Keys::Leapframe::ShowCloseWarning, 0);
}

void CVolleoDlg::ShowNewWindowNotice()
{
    if (!m_bEnded)
        m_prompts.ShowNewWindowNotice(Text(kIdsNewWindow));
}

// More than a test: when a hold forbids the end, it sets m_bHidden, which lets OnHoldsGone finish
// the job later.
bool CVolleoDlg::CanExit()
{
    if (!m_pAutoProxy || m_pAutoProxy->HoldCount() == 0)
        return true;
    m_bHidden = true;
    return false;
}

void CVolleoDlg::OnOK()
{
    if (!m_bEnded && CanExit())
        End();
}

void CVolleoDlg::OnCancel()
{
    OnOK();
}

void CVolleoDlg::OnHoldsGone()
{
    // Holds that come and go while the pair is still in use must not end the program; only an end
    // already asked for and put off is resumed. OnOK checks the holds once more.
    if (m_bHidden)
        OnOK();
}

void CVolleoDlg::End()
{
    if (m_bEnded)
        return;
    m_bEnded = true;
    m_redirectTimer.stop();
    Q_EMIT Ended();
}

// Keeps the source and the click for a possible fallback and starts the full timeout afresh. It
// does not touch m_bRedirecting, and while that is 0 NavigationFailed and WindowGone do nothing.
void CVolleoDlg::BeginRedirect(CIEEvents* pFrom, const CCtrlActivation& activation)
{
    m_pRedirectFrom = pFrom;
    m_redirected = activation;
    m_redirectTimer.start();
}

void CVolleoDlg::EndRedirect()
{
    m_bRedirecting = 0;
    m_pRedirectFrom = nullptr;
    m_redirectTimer.stop();
}

void CVolleoDlg::RedirectFailed(const QString& strWhy)
{
    // Both are taken before EndRedirect, which clears the source pointer. The redirect is ended
    // before Proceed, so the click goes on in its own window with the flag already down.
    CIEEvents* pFrom = m_pRedirectFrom;
    const CCtrlActivation activation = m_redirected;
    EndRedirect();
    qCWarning(lcLeapframe, "A Ctrl-click could not open in the other window (%s): it opens here, %s",
              qUtf8Printable(strWhy), qUtf8Printable(activation.m_strUrl));
    // If the source window has been disconnected meanwhile, the click is dropped.
    if (pFrom && pFrom->IsAdvised())
        pFrom->Proceed(CRedirectRule::OwnCommand(activation));
}

void CVolleoDlg::NavigationFailed(CIEEvents* pSink, const QString& strError)
{
    // Only a failure of the window the redirect went to, while it is on its way.
    if (m_bRedirecting && m_pRedirectFrom && pSink != m_pRedirectFrom)
        RedirectFailed(strError);
}

void CVolleoDlg::WindowGone(CIEEvents* pSink)
{
    if (!m_bRedirecting || !m_pRedirectFrom)
        return;
    // With the source gone there is no window to fall back to, so the redirect just ends; with the
    // target gone, the click returns to the source.
    if (pSink == m_pRedirectFrom)
        EndRedirect();
    else
        RedirectFailed(QStringLiteral("the window closed"));
}

} // namespace Twinora::Leapframe
