#include "tracelist/core/capture/CTracelistWatching.h"

#include "browser/IBrowserHost.h"
#include "browser/IBrowserWindow.h"
#include "common/Logging.h"
#include "tracelist/core/capture/CCaptureRules.h"
#include "tracelist/core/capture/CIEEvents.h"
#include "tracelist/core/capture/IWatchingView.h"
#include "tracelist/core/forest/CLinkTree.h"

#include <algorithm>

namespace Twinora::Tracelist {

CTracelistWatching::CTracelistWatching(CLinkTree& tree, CCaptureRules& rules, Browser::IBrowserHost* pHost,
                                       IWatchingView* pView, std::chrono::milliseconds pollPeriod,
                                       QObject* pParent)
    : QObject(pParent), m_tree(tree), m_rules(rules), m_pHost(pHost), m_pView(pView), m_pollPeriod(pollPeriod)
{
    m_pollTimer.setSingleShot(false);
    connect(&m_pollTimer, &QTimer::timeout, this, &CTracelistWatching::OnTimer);
    if (m_pHost != nullptr) {
        connect(m_pHost, &Browser::IBrowserHost::WindowOpened, this, &CTracelistWatching::OnWindowOpened);
        connect(m_pHost, &Browser::IBrowserHost::WindowClosed, this, &CTracelistWatching::OnWindowClosed);
        connect(m_pHost, &Browser::IBrowserHost::Disconnected, this, &CTracelistWatching::OnHostDisconnected);
    }
}

CTracelistWatching::~CTracelistWatching()
{
    m_bPolling = 0;
    KillPollTimer();
    while (!m_pSinks.empty()) {
        std::unique_ptr<CIEEvents> pSink = std::move(m_pSinks.front());
        m_pSinks.erase(m_pSinks.begin());
        pSink->Unadvise();
        DisposeWatcher(std::move(pSink));
    }
}

void CTracelistWatching::SetPollTimer()
{
    m_pollTimer.start(m_pollPeriod);
}

void CTracelistWatching::KillPollTimer()
{
    m_pollTimer.stop();
}

void CTracelistWatching::OnTimer()
{
    if (m_bPolling == 1) {
        PurgeClosedWatchers();
        ScanBrowsers();
    }
    if (m_pView != nullptr)
        m_pView->ReloadChangedOptions();
}

CIEEvents* CTracelistWatching::GetWatcher(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetWatcherCount())
        return nullptr;
    return m_pSinks[static_cast<std::size_t>(nIndex)].get();
}

void CTracelistWatching::DisposeWatcher(std::unique_ptr<CIEEvents> pSink)
{
    if (pSink->IsInHandler())
        pSink.release()->deleteLater();
}

CIEEvents* CTracelistWatching::AddWatcher(const Browser::CWindowRef& spBrowser)
{
    auto pSink = std::make_unique<CIEEvents>(this);
    pSink->SetBrowser(spBrowser);
    // A window that cannot be connected stays in the list, so that it is not tried again and
    // again; a reset gives it another chance.
    if (!pSink->Advise())
        qCDebug(lcTracelist, "Could not connect to the events of a browser window.");
    m_pSinks.push_back(std::move(pSink));
    return m_pSinks.back().get();
}

void CTracelistWatching::AttachWindow(const Browser::CWindowRef& spBrowser,
                                      Browser::CCreateRequestId nRequest)
{
    // A window that has gone is like a list item that cannot be read: skipped.
    if (spBrowser == nullptr || !spBrowser->IsOpen() || IsBrowserKnown(spBrowser) != 0)
        return;
    // The window the view asked for itself is the view's to watch and bind.
    if (m_pView != nullptr && m_pView->AdoptOpenedWindow(spBrowser, nRequest))
        return;
    const bool bFastTracking = m_rules.GetFastTracking() == 1;
    const bool bBusy = bFastTracking && spBrowser->IsBusy();
    CIEEvents* pSink = AddWatcher(spBrowser);
    if (bFastTracking && !bBusy)
        m_rules.OnDiscovered(pSink->State(), bBusy, spBrowser->LocationUrl(), spBrowser->LocationName(),
                             CWindowHandle(spBrowser));
}

void CTracelistWatching::ScanBrowsers()
{
    m_bPolling = 0;
    KillPollTimer();
    QList<Browser::CWindowRef> windows;
    if (m_pHost != nullptr)
        windows = m_pHost->Windows();
    else
        qCDebug(lcTracelist, "Caught an exception in m_spSHWinds->GetCount().");
    // The last window first, as the window list has always been walked.
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        if (windows[i] == nullptr) {
            qCDebug(lcTracelist, "Caught spDisp being NULL.");
            continue;
        }
        AttachWindow(windows[i], 0);
    }
    SetPollTimer();
    m_bPolling = 1;
}

void CTracelistWatching::OnWindowOpened(const Browser::CWindowRef& spBrowser,
                                        Browser::CCreateRequestId nRequest)
{
    // The same as a discovery pass for this one window, without waiting for the next tick.
    m_bPolling = 0;
    KillPollTimer();
    AttachWindow(spBrowser, nRequest);
    SetPollTimer();
    m_bPolling = 1;
}

CIEEvents* CTracelistWatching::FindOpenWatcher(const Browser::CWindowRef& spBrowser) const
{
    const CWindowHandle window(spBrowser);
    for (const auto& pSink : m_pSinks) {
        if (pSink->IsClosed() == 0 && window.IsSameWindow(pSink->GetBrowser()))
            return pSink.get();
    }
    return nullptr;
}

void CTracelistWatching::OnWindowClosed(const Browser::CWindowRef& spBrowser)
{
    // The window's own quit event normally came first; this covers a watcher that missed it.
    if (CIEEvents* pSink = FindOpenWatcher(spBrowser))
        pSink->OnQuit();
}

void CTracelistWatching::OnHostDisconnected()
{
    // The browser ended: every window it had has quit, each with the page it showed last.
    for (std::size_t i = 0; i < m_pSinks.size(); ++i) {
        CIEEvents* pSink = m_pSinks[i].get();
        if (pSink->IsClosed() == 0)
            pSink->OnQuit();
    }
}

void CTracelistWatching::PurgeClosedWatchers()
{
    std::vector<std::unique_ptr<CIEEvents>> closed;
    for (auto it = m_pSinks.begin(); it != m_pSinks.end();) {
        if ((*it)->IsClosed() == 1) {
            closed.push_back(std::move(*it));
            it = m_pSinks.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& pSink : closed)
        DisposeWatcher(std::move(pSink));
}

void CTracelistWatching::OnBrowserQuit(CIEEvents* pSink)
{
    KillPollTimer();
    m_bPolling = 0;
    const Browser::CWindowRef spBrowser = pSink->GetBrowser();
    // Open Location starts a new window for a branch whose window has gone.
    ReplaceBrowser(spBrowser, nullptr);
    const bool bListed =
        std::any_of(m_pSinks.begin(), m_pSinks.end(),
                    [pSink](const std::unique_ptr<CIEEvents>& p) { return p.get() == pSink; });
    if (bListed) {
        pSink->Unadvise();
        pSink->SetClosed(1);
        pSink->SetBrowser(nullptr);
    }
    SetPollTimer();
    m_bPolling = 1;
}

void CTracelistWatching::ResetWatchers()
{
    KillPollTimer();
    while (!m_pSinks.empty()) {
        std::unique_ptr<CIEEvents> pSink = std::move(m_pSinks.front());
        m_pSinks.erase(m_pSinks.begin());
        pSink->Unadvise();
        DisposeWatcher(std::move(pSink));
    }
    SetPollTimer();
}

int CTracelistWatching::IsBrowserKnown(const Browser::CWindowRef& spBrowser) const
{
    const CWindowHandle window(spBrowser);
    for (const auto& pSink : m_pSinks) {
        if (window.IsSameWindow(pSink->GetBrowser()))
            return 1;
    }
    return 0;
}

void CTracelistWatching::ReplaceBrowser(const Browser::CWindowRef& spOld, const Browser::CWindowRef& spNew)
{
    if (spOld == nullptr)
        return;
    for (CLinkNode* pRoot = m_tree.GetFirstRoot(); pRoot != nullptr; pRoot = pRoot->GetNext()) {
        if (pRoot->GetBrowser().IsSameWindow(spOld))
            SetBranchBrowser(spNew, pRoot);
    }
}

void CTracelistWatching::SetBranchBrowser(const Browser::CWindowRef& spBrowser, CLinkNode* pNode)
{
    if (pNode == nullptr)
        return;
    // Walks with an explicit stack: a branch can be far deeper than the call stack allows.
    std::vector<CLinkNode*> pending{pNode};
    const bool bWithSiblings = pNode->GetParent() != nullptr;
    if (bWithSiblings) {
        for (CLinkNode* pNext = pNode->GetNext(); pNext != nullptr; pNext = pNext->GetNext())
            pending.push_back(pNext);
    }
    while (!pending.empty()) {
        CLinkNode* pLink = pending.back();
        pending.pop_back();
        pLink->SetBrowser(CWindowHandle(spBrowser));
        for (CLinkNode* pChild = pLink->GetFirstChild(); pChild != nullptr; pChild = pChild->GetNext())
            pending.push_back(pChild);
    }
}

CIEEvents* CTracelistWatching::FindWatcher(const CLinkNode* pNode) const
{
    if (pNode == nullptr)
        return nullptr;
    const CWindowHandle window = pNode->GetBrowser();
    if (window.IsEmpty())
        return nullptr;
    for (const auto& pSink : m_pSinks) {
        if (window.IsSameWindow(pSink->GetBrowser()))
            return pSink.get();
    }
    return nullptr;
}

void CTracelistWatching::SetWatcherCurrentNode(CLinkNode* pNode)
{
    if (CIEEvents* pSink = FindWatcher(pNode))
        pSink->SetCurrentNode(pNode);
}

void CTracelistWatching::QuitLinkBrowser(const CLinkNode* pNode)
{
    if (CIEEvents* pSink = FindWatcher(pNode)) {
        if (const Browser::CWindowRef spBrowser = pSink->GetBrowser())
            spBrowser->Quit();
    }
}

void CTracelistWatching::CaptureOpenPages()
{
    for (std::size_t i = 0; i < m_pSinks.size(); ++i) {
        CIEEvents* pSink = m_pSinks[i].get();
        if (pSink->IsClosed() != 0)
            continue;
        const Browser::CWindowRef spBrowser = pSink->GetBrowser();
        // A window that has gone cannot be asked; it counts as busy, like a failing query.
        if (spBrowser == nullptr || !spBrowser->IsOpen()) {
            qCDebug(lcTracelist, "Caugth an exception on spBrowser->GetBusy()");
            continue;
        }
        m_rules.OnClosing(pSink->State(), spBrowser->IsBusy(), spBrowser->LocationUrl(),
                          spBrowser->LocationName());
    }
}

int CTracelistWatching::IsLinkLoading(const CLinkNode* pNode) const
{
    if (pNode == nullptr)
        return 0;
    const CWindowHandle window = pNode->GetBrowser();
    if (window.IsEmpty())
        return 0;
    return window.Get()->LocationUrl() == pNode->GetURL() && window.Get()->IsBusy() ? 1 : 0;
}

void CTracelistWatching::ForgetLink(const CLinkNode* pNode)
{
    for (const auto& pSink : m_pSinks) {
        if (pSink->GetCurrentNode() == pNode)
            pSink->SetCurrentNode(nullptr);
    }
}

void CTracelistWatching::ForgetBranch(const CLinkNode* pNode)
{
    for (const auto& pSink : m_pSinks) {
        for (const CLinkNode* pLink = pSink->GetCurrentNode(); pLink != nullptr; pLink = pLink->GetParent()) {
            if (pLink == pNode) {
                pSink->SetCurrentNode(nullptr);
                break;
            }
        }
    }
}

void CTracelistWatching::ForgetAllLinks()
{
    for (const auto& pSink : m_pSinks)
        pSink->SetCurrentNode(nullptr);
}

} // namespace Twinora::Tracelist
