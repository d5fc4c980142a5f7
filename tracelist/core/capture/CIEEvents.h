#pragma once

#include "browser/BrowserTypes.h"
#include "tracelist/core/capture/CCaptureRules.h"

#include <QObject>
#include <QString>

namespace Twinora::Tracelist {

class CLinkNode;
class CTracelistWatching;

// The watcher of one browser window: connected to the window's events, it turns them into
// captures (through the owner's capture rules) and carries the per-window state those rules
// need — the window, the link it showed last, and the closed, navigating and skip flags.
//
// The owner (CTracelistWatching) creates, purges and resets watchers. A watcher never causes its
// own deletion while one of its handlers runs: a window that quits only marks its watcher
// closed, and the next poll deletes it.
class CIEEvents final : public QObject
{
    Q_OBJECT

public:
    explicit CIEEvents(CTracelistWatching* pView);
    ~CIEEvents() override;

    void SetBrowser(Browser::CWindowRef spBrowser);
    Browser::CWindowRef GetBrowser() const { return m_spBrowser; }

    // Connects the handlers to the window's events; false, with the cookie left 0, when there
    // is no window or it has gone. A watcher that failed to connect still counts as watching its
    // window until the watchers are reset.
    bool Advise();
    // Disconnects when connected; a cookie of 0 does nothing.
    void Unadvise();
    quint32 GetCookie() const { return m_dwCookie; }

    void SetCurrentNode(CLinkNode* pNode) { m_state.m_pCurrentNode = pNode; }
    CLinkNode* GetCurrentNode() const { return m_state.m_pCurrentNode; }
    void SetClosed(int bClosed) { m_bClosed = bClosed; }
    int IsClosed() const { return m_bClosed; }
    void SetNavigating(int bNavigating) { m_bNavigating = bNavigating; }
    int IsNavigating() const { return m_bNavigating; }
    void SetSkipCapture(int bSkipCapture) { m_state.m_bSkipCapture = bSkipCapture; }
    int GetSkipCapture() const { return m_state.m_bSkipCapture; }
    SWatcherState& State() { return m_state; }

    // Whether one of this watcher's handlers is running, so that its owner defers deleting it.
    bool IsInHandler() const { return m_nHandlerDepth > 0; }

    // The before-navigate capture: the page being left, when the event is about the window
    // itself rather than a frame inside its page.
    void CaptureCurrentPage(const Browser::CFrame& frame);

    // The window quit (or its browser went): the page it showed last is recorded, then the
    // owner detaches this watcher. Does nothing for a watcher already closed.
    void OnQuit();

private:
    void OnBeforeNavigate(Browser::CBeforeNavigate& event);
    void OnNavigateComplete(const Browser::CFrame& frame, const QString& strUrl);
    void OnDocumentComplete(const Browser::CFrame& frame, const QString& strUrl);
    void OnNewWindow(Browser::CNewWindow& event);
    void OnTitleChange(const QString& strTitle);

    // The event is about the window itself: its top frame, not a frame inside the page.
    bool IsTopLevel(const Browser::CFrame& frame) const;

    class CHandlerScope;

    CTracelistWatching* m_pView = nullptr;
    Browser::CWindowRef m_spBrowser;
    quint32 m_dwCookie = 0;
    SWatcherState m_state;
    int m_bClosed = 0;
    int m_bNavigating = 0;
    int m_nHandlerDepth = 0;
};

} // namespace Twinora::Tracelist
