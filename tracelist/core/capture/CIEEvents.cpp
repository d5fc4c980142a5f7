#include "tracelist/core/capture/CIEEvents.h"

#include "browser/IBrowserWindow.h"
#include "tracelist/core/capture/CTracelistWatching.h"

namespace Twinora::Tracelist {

// Counts the handlers of this watcher that are running, so that the owner never deletes it
// under its own feet.
class CIEEvents::CHandlerScope final
{
public:
    explicit CHandlerScope(CIEEvents& sink) : m_sink(sink) { ++m_sink.m_nHandlerDepth; }
    ~CHandlerScope() { --m_sink.m_nHandlerDepth; }
    CHandlerScope(const CHandlerScope&) = delete;
    CHandlerScope& operator=(const CHandlerScope&) = delete;

private:
    CIEEvents& m_sink;
};

CIEEvents::CIEEvents(CTracelistWatching* pView) : m_pView(pView) {}

CIEEvents::~CIEEvents()
{
    Unadvise();
}

void CIEEvents::SetBrowser(Browser::CWindowRef spBrowser)
{
    m_spBrowser = std::move(spBrowser);
}

bool CIEEvents::Advise()
{
    if (m_dwCookie != 0)
        return true;
    if (m_spBrowser == nullptr || !m_spBrowser->IsOpen())
        return false;
    Browser::IBrowserWindow* pWindow = m_spBrowser.get();
    connect(pWindow, &Browser::IBrowserWindow::BeforeNavigate, this, &CIEEvents::OnBeforeNavigate);
    connect(pWindow, &Browser::IBrowserWindow::NavigateComplete, this, &CIEEvents::OnNavigateComplete);
    connect(pWindow, &Browser::IBrowserWindow::DocumentComplete, this, &CIEEvents::OnDocumentComplete);
    connect(pWindow, &Browser::IBrowserWindow::NewWindow, this, &CIEEvents::OnNewWindow);
    connect(pWindow, &Browser::IBrowserWindow::TitleChange, this, &CIEEvents::OnTitleChange);
    connect(pWindow, &Browser::IBrowserWindow::Closed, this, &CIEEvents::OnQuit);
    // Any value but 0 says "connected"; a serial makes two connections tell apart in a log.
    static quint32 s_dwNextCookie = 0;
    m_dwCookie = ++s_dwNextCookie == 0 ? ++s_dwNextCookie : s_dwNextCookie;
    return true;
}

void CIEEvents::Unadvise()
{
    if (m_dwCookie == 0)
        return;
    if (m_spBrowser != nullptr)
        disconnect(m_spBrowser.get(), nullptr, this, nullptr);
    m_dwCookie = 0;
}

bool CIEEvents::IsTopLevel(const Browser::CFrame& frame) const
{
    return frame.m_bTop && m_spBrowser != nullptr && frame.m_strId == m_spBrowser->Id();
}

void CIEEvents::CaptureCurrentPage(const Browser::CFrame& frame)
{
    if (m_pView == nullptr || m_spBrowser == nullptr)
        return;
    // The window still shows the page being left while the event is delivered.
    m_pView->GetRules().OnBeforeNavigate(m_state, IsTopLevel(frame), m_spBrowser->LocationUrl(),
                                         m_spBrowser->LocationName(), CWindowHandle(m_spBrowser));
}

void CIEEvents::OnBeforeNavigate(Browser::CBeforeNavigate& event)
{
    const CHandlerScope scope(*this);
    // The cancel flag is left alone: watching never changes where the user goes.
    if (m_state.m_bSkipCapture == 0)
        CaptureCurrentPage(event.m_frame);
    m_state.m_bSkipCapture = 0;
}

void CIEEvents::OnNavigateComplete(const Browser::CFrame&, const QString&) {}

void CIEEvents::OnDocumentComplete(const Browser::CFrame& frame, const QString&)
{
    const CHandlerScope scope(*this);
    if (m_pView != nullptr)
        m_pView->GetRules().OnDocumentComplete(m_state, IsTopLevel(frame));
}

void CIEEvents::OnNewWindow(Browser::CNewWindow&)
{
    const CHandlerScope scope(*this);
    // The new window opens as the page asked; it is usually reported at once by the browser
    // layer, and this pass is the safety net when it is not.
    if (m_pView != nullptr)
        m_pView->ScanBrowsers();
}

void CIEEvents::OnTitleChange(const QString&)
{
    m_bNavigating = 0;
}

void CIEEvents::OnQuit()
{
    if (m_bClosed != 0 || m_spBrowser == nullptr)
        return;
    const CHandlerScope scope(*this);
    // Reads after the window has gone give its last state: the page shown when it quit.
    const Browser::CWindowRef spBrowser = m_spBrowser;
    if (m_pView != nullptr)
        m_pView->GetRules().OnQuit(m_state, spBrowser->LocationUrl(), spBrowser->LocationName(),
                                   CWindowHandle(spBrowser));
    if (m_pView != nullptr)
        m_pView->OnBrowserQuit(this);
    else
        m_bClosed = 1;
}

} // namespace Twinora::Tracelist
