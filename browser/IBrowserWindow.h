#pragma once

#include "browser/BrowserTypes.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

namespace Twinora::Browser {

// One browser window as the suite's programs see it (for Chromium: one page target).
//
// Reads are synchronous and cheap: they give the state mirrored from the browser's events.
// Commands are asynchronous and never block the event loop; they return false at once when the
// window has gone, and report a later failure through CommandFailed. Events arrive on the GUI
// thread in the order the browser raised them. A handler may call back into the window, and may
// drop its references: the layer keeps the window alive until the event has been delivered.
class IBrowserWindow : public QObject
{
    Q_OBJECT

public:
    ~IBrowserWindow() override = default;

    virtual QString Id() const = 0;
    bool IsSameWindow(const IBrowserWindow& other) const { return Id() == other.Id(); }

    // The page shown: its address and its title (the address while it has no title).
    virtual QString LocationUrl() const = 0;
    virtual QString LocationName() const = 0;
    // From the start to the end of loading the top frame's document.
    virtual bool IsBusy() const = 0;
    virtual bool IsVisible() const = 0;
    virtual QRect Bounds() const = 0;
    // False once the window has quit or its browser has gone.
    virtual bool IsOpen() const = 0;

    virtual bool Navigate(const CNavigateRequest& request) = 0;
    virtual bool GoHome() = 0;
    virtual bool Quit() = 0;
    virtual bool SetVisible(bool bVisible) = 0;
    // Bounds() follows what the browser made of it (it keeps windows on screen and at a
    // minimum size), read back after every change; BoundsChanged reports it.
    virtual bool SetBounds(const QRect& bounds) = 0;
    // Moves the window, keeping its size.
    virtual bool MoveTo(const QPoint& position) = 0;
    // Raises and activates it (a minimised window is restored).
    virtual bool BringToFront() = 0;
    // False: the user cannot resize it; the program still can, with SetBounds.
    virtual bool SetResizable(bool bResizable) = 0;
    virtual bool IsResizable() const = 0;
    // The desktop's title for the window, "%s" standing for the page's title (LocationName());
    // empty gives the browser's own back. The page's document.title stays as it is. On a
    // desktop, a caption and a fixed size need a window created with a caption or not resizable
    // (its desktop window is found then): false for any other.
    virtual bool SetCaption(const QString& strCaption) = 0;
    virtual QString Caption() const = 0;

    // Documents. The top frame first, then the frames of the top document in the order of its
    // window.frames (each with its index there), then any deeper frames. A document is named
    // by that index, CFrame::kTopDocument being the window's own.
    virtual QList<CFrame> Frames() const = 0;
    // As the page last reported them (on load, resize and scroll); zero for a document that has
    // not reported.
    virtual CScrollMetrics Metrics(int nFrame) const = 0;
    // Scrolls a document. The scroll it causes is reported with bOwn set; when the document is
    // already there (or cannot go further) nothing is reported. ScrollToDone follows either way.
    virtual bool ScrollTo(int nFrame, int nLeft, int nTop) = 0;

    // Steering navigations, for the programs that move them between windows. All of it is off
    // until a program asks, so that a program that only watches pays nothing.
    //
    // Every cross-document navigation of the window and of its frames (redirects excepted) is
    // held before its request leaves the browser and reported by BeforeNavigate with its method,
    // body and headers; m_bCancel then leaves the page exactly as it was.
    virtual bool SetInterceptNavigations(bool bIntercept) = 0;
    virtual bool IsInterceptingNavigations() const = 0;
    // nDelta entries through the window's history (-1 is Back), as a history step.
    virtual bool GoHistory(int nDelta) = 0;
    // Keeps the responses of the page shown (its document and resources, the current page only)
    // up to nMaxBytes of bodies, for windows served from it; 0 stops and forgets them.
    virtual bool RecordResponses(qint64 nMaxBytes) = 0;
    // Loads pages only from what pSource recorded: a request it has not recorded fails as
    // offline (except GET requests for resources once the page has loaded, such as lazy images).
    // Null goes back to the network.
    virtual bool ServeFrom(const CWindowRef& pSource) = 0;

Q_SIGNALS:
    void BeforeNavigate(Twinora::Browser::CBeforeNavigate& event);
    void NavigateComplete(const Twinora::Browser::CFrame& frame, const QString& strUrl);
    void DocumentComplete(const Twinora::Browser::CFrame& frame, const QString& strUrl);
    // pushState, replaceState and #fragment changes: no document is loaded.
    void NavigatedWithinDocument(const Twinora::Browser::CFrame& frame, const QString& strUrl);
    void NewWindow(Twinora::Browser::CNewWindow& event);
    void TitleChange(const QString& strTitle);
    void DownloadBegin();
    void DownloadComplete();
    // A document scrolled, at most once per display frame. bOwn: this program's ScrollTo moved
    // it there; anything else (the user, the page's own script) is not own.
    void Scrolled(int nFrame, const Twinora::Browser::CScrollMetrics& metrics, bool bOwn);
    // A ScrollTo was carried out: where the document is now, and whether it moved.
    void ScrollToDone(int nFrame, const Twinora::Browser::CScrollMetrics& metrics, bool bMoved);
    // A document's size changed, or it loaded, without a scroll.
    void MetricsChanged(int nFrame, const Twinora::Browser::CScrollMetrics& metrics);
    // A link or a form activated with Ctrl (or the middle button); the browser left it alone.
    void CtrlActivated(const Twinora::Browser::CCtrlActivation& activation);
    void BoundsChanged(const QRect& bounds);
    // The window's page died (its renderer crashed or was killed). The window stays open,
    // showing the browser's error page, and may be navigated again.
    void Crashed();
    // The window closed, or its browser ended or crashed.
    void Closed();
    void CommandFailed(const QString& strCommand, const QString& strError);

protected:
    IBrowserWindow() = default;

private:
    Q_DISABLE_COPY_MOVE(IBrowserWindow)
};

} // namespace Twinora::Browser
