#pragma once

#include "browser/IBrowserWindow.h"
#include "browser/cdp/CCdpDocuments.h"

#include <QHash>
#include <QJsonObject>
#include <QMargins>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

namespace Twinora::Browser {

class CCdpBrowserHost;
class CCdpInterception;
class CCdpResponseRecord;
struct CCdpReply;

// One Chromium page target, watched through a flattened session of its own (and one more
// session per cross-origin frame, which runs in a process of its own). The state that reads
// return is mirrored from the session's events:
// - the address from Page.frameNavigated and Page.navigatedWithinDocument of the top frame;
// - the title from a small script injected into every document, which reports document.title
//   through a binding whenever it changes (the protocol has no title event of its own);
// - busy from Page.frameStartedLoading to Page.frameStoppedLoading of the top frame.
// Before-navigate comes from Page.frameStartedNavigating, which arrives while the page being
// left is still the one shown.
class CCdpBrowserWindow final : public IBrowserWindow
{
    Q_OBJECT

public:
    CCdpBrowserWindow(CCdpBrowserHost& host, const QJsonObject& targetInfo, const QString& strSessionId);
    ~CCdpBrowserWindow() override;

    QString Id() const override { return m_strTargetId; }
    QString LocationUrl() const override { return m_strUrl; }
    QString LocationName() const override { return m_strTitle.isEmpty() ? m_strUrl : m_strTitle; }
    bool IsBusy() const override { return m_bBusy; }
    bool IsVisible() const override { return m_bVisible; }
    QRect Bounds() const override { return m_bounds; }
    bool IsOpen() const override { return m_bOpen; }

    bool Navigate(const CNavigateRequest& request) override;
    bool GoHome() override;
    bool Quit() override;
    bool SetVisible(bool bVisible) override;
    bool SetBounds(const QRect& bounds) override;
    bool MoveTo(const QPoint& position) override;
    bool BringToFront() override;
    bool SetResizable(bool bResizable) override;
    bool IsResizable() const override { return m_bResizable; }
    bool SetCaption(const QString& strCaption) override;
    QString Caption() const override { return m_strCaption; }

    QList<CFrame> Frames() const override;
    CScrollMetrics Metrics(int nFrame) const override;
    bool ScrollTo(int nFrame, int nLeft, int nTop) override;

    // Steering navigations: CCdpInterception.
    bool SetInterceptNavigations(bool bIntercept) override;
    bool IsInterceptingNavigations() const override;
    bool GoHistory(int nDelta) override;
    bool RecordResponses(qint64 nMaxBytes) override;
    bool ServeFrom(const CWindowRef& pSource) override;
    std::shared_ptr<CCdpResponseRecord> ResponseRecord() const;
    // A window this one opened whose NewWindow this one raised (or will), and whether it was
    // cancelled: the host neither raises it again nor reports a cancelled one.
    bool HoldsPopup(const QString& strTargetId) const;
    // A page this one opened, attached paused at the browser's level: true when it is held
    // here until its first request (its session then reports to this window).
    bool HoldNewWindow(const QString& strSessionId, const QJsonObject& targetInfo);
    // False when no decision on that window is pending; else decided runs once it is taken.
    bool WhenPopupDecided(const QString& strTargetId, std::function<void()> decided);
    bool CancelledPopup(const QString& strTargetId) const;
    // The address of the oldest window this page asked to open (Page.windowOpen) not yet taken.
    QString TakeOpenedUrl();

    // For the host.
    QString SessionId() const { return m_strSessionId; }
    QString OpenerId() const { return m_strOpenerId; }
    // Set once WindowOpened has reported it; until then the programs do not see it.
    bool IsReported() const { return m_bReported; }
    void SetReported() { m_bReported = true; }
    // Sets the session up; ready runs once the window's state is known (or after two seconds).
    void Setup(std::function<void()> ready);
    void HandleEvent(const QString& strSessionId, const QString& strMethod, const QJsonObject& params);
    void MarkClosed();
    void MarkCrashed();
    // A window the program asked for, before it is reported: found on the desktop by the marker
    // its first address carries when it needs to be, placed, then on its page; done runs then
    // (or when that cannot be).
    void Prepare(const CCreateWindow& request, const QString& strMarker, std::function<void()> done);
    // Whether such a window must be found on the desktop before it is reported: for its size
    // limit, its title, or the frame the window manager puts around a window without bars.
    static bool NeedsDesktop(const CCreateWindow& request);
    // Whether the window's desktop window was found (it is looked for at creation, for a window
    // with a caption or a fixed size); a warning naming szWhat when it was not.
    bool DesktopWindowKnown(const char* szWhat) const;
    quint32 DesktopWindow() const { return m_nDesktopWindow; }
    // Puts the desktop's size limit and title back where they are not what the window wants.
    void ApplyDesktop();

    static constexpr const char* kTitleBinding = "__twinoraTitle";
    static constexpr const char* kTitleWorld = "twinora-title";

private:
    struct CFrameState
    {
        CFrame m_frame;
        QString m_strUrl;
        QString m_strName;
        QString m_strLoaderId;
        QString m_strRequestReason; // of the navigation the page asked for, until it starts
    };

    bool SendToPage(const QString& strMethod, const QJsonObject& params, const QString& strSessionId = {});
    bool SendToBrowser(const QString& strMethod, const QJsonObject& params,
                       std::function<void(const CCdpReply&)> onSuccess = {});
    void SetupSession(const QString& strSessionId, bool bTopSession);
    void SetWindowBounds(const QJsonObject& bounds);
    // SetBounds, then what follows once the new bounds are read back (or the browser has gone).
    void PlaceAt(const QRect& bounds, std::function<void()> then);
    // Asks the browser where the window is now (it may have clamped what it was told).
    void ReadBounds(std::function<void()> then = {});
    void FindDesktopWindow(const QString& strMarker, int nTriesLeft, std::function<void()> found);
    CFrameState& FrameState(const QString& strFrameId, const QString& strParentId = {});
    CFrame FrameOf(const QString& strFrameId) const;
    void OnTitleReported(const QJsonObject& params);
    // A top document loaded without a title report (it began before the title script was in
    // place, as a page a window opens may): its title is read once, as the script would report it.
    void ReadTitleOfLoadedPage(const QString& strLoaderId);
    void TakeTitle(const QString& strTitle);
    void AdoptFrameTree(const QJsonObject& tree);

    friend class CCdpInterception;
    std::unique_ptr<CCdpInterception> m_pInterception;

    QPointer<CCdpBrowserHost> m_pHost;
    QString m_strTargetId;
    QString m_strSessionId;
    QString m_strOpenerId;
    QString m_strUrl;
    QString m_strTitle;
    // Whether the document shown has reported its title yet: a document without a title reports
    // an empty one, which is the window's title change too (to its address).
    bool m_bTitleReported = false;
    bool m_bBusy = false;
    bool m_bVisible = true;
    bool m_bOpen = true;
    bool m_bReported = false;
    bool m_bResizable = true;
    bool m_bCrashed = false;
    QString m_strCaption;
    QRect m_bounds;
    // The window manager's frame, which the browser's own bounds leave out: the programs place
    // and are told the whole window, frame and all.
    QMargins m_frame;
    int m_nWindowId = 0;
    quint32 m_nDesktopWindow = 0;
    // The layer's own resize is under way: the size limit is lifted for it.
    int m_nOwnResizes = 0;
    QHash<QString, CFrameState> m_frames;
    QStringList m_frameOrder;
    QSet<QString> m_childSessions;
    // Execution contexts of the title's world on the page's session, by frame: only the top
    // frame's may report the title.
    QHash<int, QString> m_titleWorlds;
    QStringList m_openedUrls;

    // Documents: metrics, scrolling and Ctrl activations, from a world of the layer's own.
    std::unique_ptr<CCdpDocuments> m_pDocuments;
};

} // namespace Twinora::Browser
