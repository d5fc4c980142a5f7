/*
 * Turns the signals of one browser window into changes of its CBInfo and calls to a callback.
 * OnBeforeNavigate cancels a navigation that qualifies and hands it to the callback.
 * OnNavigateComplete and OnDocumentCompleteEvent count what was navigated and finished until the
 * page is complete; OnDocumentComplete then rebuilds the frames and sets the caption. The flags
 * m_bIntercept and m_bDocComplete in CBInfo help decide which navigations are taken over.
 */
#include "spreadpane/core/CIEEventSink.h"

#include "browser/IBrowserWindow.h"
#include "common/Logging.h"
#include "spreadpane/core/CInfo.h"
#include "spreadpane/core/CSinkCallback.h"

#include <QUrl>

#include <algorithm>

namespace Twinora::Spreadpane {

using Browser::CFrame;

CIEEventSink::CIEEventSink(CBInfo& info) : m_pInfo(&info) {}

CIEEventSink::~CIEEventSink()
{
    Unadvise();
}

void CIEEventSink::Advise(Browser::IBrowserWindow& window)
{
    // A sink follows one window at a time: without this, a second Advise would leave the old
    // connections in place, and advising the same window again would deliver its events twice.
    Unadvise();
    m_pWindow = &window;
    using Browser::IBrowserWindow;
    m_connections = {
        connect(&window, &IBrowserWindow::BeforeNavigate, this, &CIEEventSink::OnBeforeNavigate),
        connect(&window, &IBrowserWindow::NavigateComplete, this,
                [this](const CFrame& frame, const QString&) { OnNavigateComplete(frame); }),
        connect(&window, &IBrowserWindow::DocumentComplete, this,
                [this](const CFrame& frame, const QString&) { OnDocumentCompleteEvent(frame); }),
        connect(&window, &IBrowserWindow::DownloadBegin, this,
                [this] {
                    // Uses up the free pass that OnBeforeNavigate gives, so the next navigation is
                    // examined.
                    if (m_pInfo)
                        m_pInfo->m_bIntercept = true;
                }),
        connect(&window, &IBrowserWindow::NewWindow, this, &CIEEventSink::OnNewWindow),
        connect(&window, &IBrowserWindow::Scrolled, this, &CIEEventSink::OnScrolled),
        connect(&window, &IBrowserWindow::MetricsChanged, this,
                [this](int nFrame, const Browser::CScrollMetrics&) {
                    if (m_pCallback && m_pInfo)
                        m_pCallback->OnMetricsChanged(*m_pInfo, nFrame);
                }),
        connect(&window, &IBrowserWindow::CommandFailed, this,
                [this](const QString& strCommand, const QString& strError) {
                    if (m_pCallback && m_pInfo)
                        m_pCallback->OnCommandFailed(*m_pInfo, strCommand, strError);
                }),
        connect(&window, &IBrowserWindow::Closed, this,
                [this] {
                    if (m_pCallback && m_pInfo)
                        m_pCallback->OnQuit(*m_pInfo);
                }),
    };
}

void CIEEventSink::Unadvise()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_pWindow = nullptr;
}

// Starts the counting for a page afresh. The flags in CBInfo are not touched here; the callers set
// those they need.
void CIEEventSink::Reset()
{
    m_strFirstDisp.clear();
    m_nNavigateCount = 0;
    m_nCompleteCount = 0;
}

QString CIEEventSink::CaptionFor(int nIndex)
{
    // arg replaces only %1, so index 0 gives "Spreadpane 1 - %s" and the %s stays in the text that
    // goes to SetCaption.
    return QStringLiteral("Spreadpane %1 - %s").arg(nIndex + 1);
}

bool CIEEventSink::IsWebAddress(const QString& strUrl)
{
    const QString strScheme = QUrl(strUrl).scheme().toLower();
    return strScheme == QLatin1StringView("http") || strScheme == QLatin1StringView("https");
}

// Sorts out which navigations are left to the window and which are cancelled here for the callback
// to carry on. The event is changed in place, so the decision has to be made before this returns.
void CIEEventSink::OnBeforeNavigate(Browser::CBeforeNavigate& event)
{
    if (m_pInfo == nullptr)
        return;
    CBInfo& owner = *m_pInfo;
    if (event.m_bOwnNavigation) {
        // The program's own navigation: what was counted belongs to the page being left.
        if (event.m_frame.m_bTop)
            Reset();
        owner.m_bIntercept = true;
        return;
    }
    // The first navigation after the flags were cleared passes.
    if (!owner.m_bIntercept) {
        owner.m_bIntercept = true;
        return;
    }
    // The document that first completed a navigation since the last Reset is treated like the top
    // one, so it gets past the next check even while the page is still loading.
    const bool bTopOrFirst = event.m_frame.m_bTop || event.m_frame.m_strId == m_strFirstDisp;
    // A frame navigating inside a page that is still loading.
    if (!bTopOrFirst && !owner.m_bDocComplete)
        return;
    // Only a document the other windows can name: the page, or a frame of its window.frames.
    if (!event.m_frame.m_bTop && event.m_frame.m_nIndex < 0)
        return;
    if (!event.m_bCancellable) {
        // A history step taken from the browser's cache: the others follow it.
        if (event.m_frame.m_bTop && event.m_eCause == Browser::ENavigationCause::BackForward && m_pCallback)
            m_pCallback->OnBeforeNavigate(owner, event);
        return;
    }
    // A body that cannot be sent again whole stays with its own window.
    if (!event.m_bPostDataComplete)
        return;
    // A page may not make the program open a non-web address in every window.
    if (!IsWebAddress(event.m_strUrl) && event.m_eCause != Browser::ENavigationCause::Typed)
        return;
    event.m_bCancel = true;
    if (m_pCallback)
        m_pCallback->OnBeforeNavigate(owner, event);
}

void CIEEventSink::OnNavigateComplete(const CFrame& frame)
{
    if (m_strFirstDisp.isEmpty())
        m_strFirstDisp = frame.m_strId;
    ++m_nNavigateCount;
}

// A page counts as complete when its top or first document finishes, or when as many have finished
// as were navigated. Take a page with two frames whose top document navigates first, so that the
// navigate count is 3: the first frame to finish (1) does nothing, the second (2) leaves one
// outstanding and starts the timer, and the top document (3) completes the page.
void CIEEventSink::OnDocumentCompleteEvent(const CFrame& frame)
{
    ++m_nCompleteCount;
    if (m_nCompleteCount > m_nNavigateCount) {
        m_nNavigateCount = 0;
        m_nCompleteCount = 0;
        return;
    }
    if (m_pInfo == nullptr || m_pInfo->m_bDocComplete)
        return;
    if (frame.m_bTop || frame.m_strId == m_strFirstDisp) {
        OnDocumentComplete(frame);
    } else if (m_nCompleteCount == m_nNavigateCount) {
        // The last to finish is some other frame, so the id of the first document is put in its
        // place before the page is reported.
        CFrame first = frame;
        first.m_strId = m_strFirstDisp;
        OnDocumentComplete(first);
    } else if (m_nCompleteCount + 1 == m_nNavigateCount && m_pCallback) {
        CFrame first;
        first.m_strId = m_strFirstDisp;
        m_pCallback->StartCompletionTimer(*m_pInfo, first);
    }
}

void CIEEventSink::OnDocumentComplete(const CFrame& frame)
{
    if (m_pInfo == nullptr)
        return;
    CBInfo& owner = *m_pInfo;
    if (const Browser::CWindowRef& pWindow = owner.Browser()) {
        owner.UnhookScroll();
        // Becomes one more than the highest index, not the number of frames: indices 0 and 2 give
        // 3, so that there is room for index 2.
        int nFrames = 0;
        const QList<CFrame> frames = pWindow->Frames();
        for (const CFrame& child : frames) {
            if (!child.m_bTop && child.m_nIndex >= 0)
                nFrames = std::max(nFrames, child.m_nIndex + 1);
        }
        owner.RebuildFrames(nFrames);
        owner.AttachDocument(pWindow->Metrics(CFrame::kTopDocument));
        for (const CFrame& child : frames) {
            if (child.m_bTop || child.m_nIndex < 0)
                continue;
            if (CFInfo* pFrame = owner.GetFrame(child.m_nIndex))
                pFrame->AttachDocument(pWindow->Metrics(child.m_nIndex));
        }
        // A page whose own title names the program keeps it as it is.
        const QString strCaption = pWindow->LocationName().contains(QLatin1StringView("Spreadpane "))
                                       ? QStringLiteral("%s")
                                       : CaptionFor(owner.m_nIndex);
        if (pWindow->Caption() != strCaption)
            pWindow->SetCaption(strCaption);
    }
    // The counts and the flag are settled before the callback runs, so it finds the page marked as
    // complete.
    Reset();
    owner.m_bDocComplete = true;
    if (m_pCallback)
        m_pCallback->OnDocumentComplete(owner, frame);
}

void CIEEventSink::OnNewWindow(Browser::CNewWindow& event)
{
    // A follower opens no window; the master may.
    if (m_pInfo != nullptr && m_pInfo->m_nIndex != 0 && event.m_bCancellable)
        event.m_bCancel = true;
}

void CIEEventSink::OnScrolled(int nFrame, const Browser::CScrollMetrics& metrics, bool bOwn)
{
    if (m_pInfo == nullptr)
        return;
    // The cast gives both branches one type. A frame without an entry yields null and its
    // scrolling is dropped below, as it is for an entry with no document attached.
    CInfo* pInfo = nFrame == CFrame::kTopDocument ? static_cast<CInfo*>(m_pInfo) : m_pInfo->GetFrame(nFrame);
    if (pInfo != nullptr && pInfo->HasDocument())
        pInfo->ScrollSink().OnScrolled(metrics, bOwn);
}

} // namespace Twinora::Spreadpane
