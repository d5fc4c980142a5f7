#pragma once

#include "browser/BrowserTypes.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

namespace Twinora {
namespace Browser {
class IBrowserHost;
}
} // namespace Twinora

namespace Twinora::Tracelist {

class CCaptureRules;
class CIEEvents;
class CLinkNode;
class CLinkTree;
class IWatchingView;

// Tracelist's watching of every browser window it can reach: the list of watchers (one per
// window), the discovery of windows not yet watched, the removal of watchers whose windows
// quit, and the queries that connect links with windows. The tree view owns one and forwards its
// watching operations here.
//
// A window is watched the moment the browser layer reports it. Timer 0 still runs every three
// seconds as the safety net it always was: it deletes the watchers of windows that quit, looks
// for windows nobody watches yet, and then lets the view pick up changed options. Every operation
// that changes watchers stops timer 0 while it works and starts it again with a full period.
class CTracelistWatching final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPollPeriod{3000};

    // pHost may be null (no browser reachable): every pass then finds no window. pView may be
    // null when nothing needs the option reload.
    CTracelistWatching(CLinkTree& tree, CCaptureRules& rules, Browser::IBrowserHost* pHost,
                       IWatchingView* pView = nullptr, std::chrono::milliseconds pollPeriod = kPollPeriod,
                       QObject* pParent = nullptr);
    ~CTracelistWatching() override;

    CCaptureRules& GetRules() const { return m_rules; }

    // Timer 0. The view starts it when it is first shown; a drop in the tree stops it without
    // starting it again, and the next operation that changes watchers or links restarts it.
    void SetPollTimer();
    void KillPollTimer();
    bool IsPollTimerActive() const { return m_pollTimer.isActive(); }
    // Cleared while discovery, a quit detach or Open Location is in progress: a tick arriving
    // then skips the watcher work.
    int GetPolling() const { return m_bPolling; }
    void SetPolling(int bPolling) { m_bPolling = bPolling; }

    // One tick of timer 0: when polling, purge and discovery; then the view's option reload.
    void OnTimer();

    // The discovery pass: a watcher for every open window not yet watched, the last window
    // first. Never starts a browser.
    void ScanBrowsers();
    // Deletes every watcher marked closed.
    void PurgeClosedWatchers();
    // A watched window quit: the links recorded in it forget it, the watcher is disconnected,
    // marked closed and let go of its window; the next tick deletes it.
    void OnBrowserQuit(CIEEvents* pSink);
    // Disconnects and deletes every watcher. The links keep their windows; the next tick
    // attaches fresh watchers, with no current link, to every open window.
    void ResetWatchers();

    // Whether a watcher holds this window.
    int IsBrowserKnown(const Browser::CWindowRef& spBrowser) const;
    // Every root branch recorded in the old window gets the new one (possibly none).
    void ReplaceBrowser(const Browser::CWindowRef& spOld, const Browser::CWindowRef& spNew);
    // The window of pNode, of its descendants and, when it has a parent, of its following
    // siblings and theirs; for a root this is exactly its branch.
    void SetBranchBrowser(const Browser::CWindowRef& spBrowser, CLinkNode* pNode);
    // The watcher of the link's window, or null.
    CIEEvents* FindWatcher(const CLinkNode* pNode) const;
    // The watcher of the link's window goes on from this link.
    void SetWatcherCurrentNode(CLinkNode* pNode);
    // Closes the link's window when a watcher holds it; the quit event detaches the watcher.
    void QuitLinkBrowser(const CLinkNode* pNode);
    // Tracelist closes: the page shown in every watched window is recorded.
    void CaptureOpenPages();
    // Whether the link's window shows the link's page and is still loading it.
    int IsLinkLoading(const CLinkNode* pNode) const;

    // Creates a watcher for the window, connects it and appends it to the list; for Open
    // Location, which starts a window of its own for a link. Nothing is recorded.
    CIEEvents* AddWatcher(const Browser::CWindowRef& spBrowser);

    // Links are about to be destroyed: no watcher may keep one as its current link.
    // ForgetLink for a single link, ForgetBranch for a link and everything below it,
    // ForgetAllLinks for the whole forest.
    void ForgetLink(const CLinkNode* pNode);
    void ForgetBranch(const CLinkNode* pNode);
    void ForgetAllLinks();

    int GetWatcherCount() const { return static_cast<int>(m_pSinks.size()); }
    CIEEvents* GetWatcher(int nIndex) const;

private:
    // A discovery pass for one window: the watcher, and with fast tracking the page shown by an
    // idle window as a new root; or, for the window the view asked for, the view's adoption.
    void AttachWindow(const Browser::CWindowRef& spBrowser, Browser::CCreateRequestId nRequest);
    void OnWindowOpened(const Browser::CWindowRef& spBrowser, Browser::CCreateRequestId nRequest);
    void OnWindowClosed(const Browser::CWindowRef& spBrowser);
    void OnHostDisconnected();
    CIEEvents* FindOpenWatcher(const Browser::CWindowRef& spBrowser) const;
    // Deletes a watcher now, or once its running handler has returned.
    static void DisposeWatcher(std::unique_ptr<CIEEvents> pSink);

    CLinkTree& m_tree;
    CCaptureRules& m_rules;
    Browser::IBrowserHost* m_pHost = nullptr;
    IWatchingView* m_pView = nullptr;
    std::vector<std::unique_ptr<CIEEvents>> m_pSinks;
    int m_bPolling = 1;
    std::chrono::milliseconds m_pollPeriod;
    QTimer m_pollTimer;
};

} // namespace Twinora::Tracelist
