#pragma once

#include "browser/IBrowserWindow.h"

#include <QHash>
#include <QStringList>

namespace Twinora::Browser {

class CFakeBrowserHost;

// A scripted window for fast tests of the rules that watch browsers. The test plays the
// browser: it raises events in the orders a real browser does (or in the awkward orders it
// sometimes does) and reads back the commands the code under test sent.
class CFakeBrowserWindow final : public IBrowserWindow
{
    Q_OBJECT

public:
    CFakeBrowserWindow(CFakeBrowserHost& host, const QString& strId, const QString& strUrl,
                       const QString& strTitle);

    QString Id() const override { return m_strId; }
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

    QList<CFrame> Frames() const override { return m_frames; }
    CScrollMetrics Metrics(int nFrame) const override;
    bool ScrollTo(int nFrame, int nLeft, int nTop) override;

    // Steering navigations: recorded as commands; the state is what was asked for.
    bool SetInterceptNavigations(bool bIntercept) override;
    bool IsInterceptingNavigations() const override { return m_bIntercept; }
    bool GoHistory(int nDelta) override;
    bool RecordResponses(qint64 nMaxBytes) override;
    bool ServeFrom(const CWindowRef& pSource) override;
    qint64 RecordLimit() const { return m_nRecordBytes; }
    QString ServedFrom() const { return m_strServedFrom; }

    // The commands received, one line each ("Navigate http://…", "Quit", "BringToFront", …).
    QStringList Commands() const { return m_commands; }
    void ClearCommands() { m_commands.clear(); }
    CFrame TopFrame() const { return {m_strId, {}, true}; }
    CFrame AddChildFrame(const QString& strId);

    // A cross-document navigation of the top frame, the way a browser reports it: before-navigate
    // while the old page is shown, then (unless cancelled) the new address, busy, navigate-complete,
    // the title, document-complete, not busy. Returns false when a handler cancelled it.
    bool Browse(const QString& strUrl, const QString& strTitle,
                ENavigationCause eCause = ENavigationCause::Link);

    // The single steps, for the orders Browse does not play.
    bool RaiseBeforeNavigate(const CFrame& frame, const QString& strUrl,
                             ENavigationCause eCause = ENavigationCause::Link);
    // With the method, body and headers a held request shows; the program's own when it
    // navigated there (Navigate) and this is the next typed navigation to that address.
    // Returns false when a handler cancelled it.
    bool RaiseBeforeNavigate(CBeforeNavigate event);
    void RaiseNavigateComplete(const CFrame& frame, const QString& strUrl);
    void RaiseDocumentComplete(const CFrame& frame, const QString& strUrl);
    void RaiseWithinDocument(const CFrame& frame, const QString& strUrl);
    void RaiseTitleChange(const QString& strTitle);
    bool RaiseNewWindow(const QString& strUrl);
    // A tab the browser makes of a Ctrl- or middle-click: reported, not cancellable.
    void RaiseClickedNewTab(const QString& strUrl);
    void SetBusy(bool bBusy) { m_bBusy = bBusy; }
    // The window closes (the user closed it, or the browser went away).
    void RaiseClosed();
    // The page's renderer dies; the window stays.
    void RaiseCrashed();
    // Takes what a CreateWindow call asked for: bounds, visibility, caption, resizability.
    void SetRequested(const CCreateWindow& request);

    // Documents, as the page would report them. A document's metrics start as a page exactly
    // the window's height. ScrollTo behaves as in a browser: clamped to the document, its scroll
    // reported as the program's own, nothing reported when it does not move, ScrollToDone
    // either way.
    void SetMetrics(int nFrame, const CScrollMetrics& metrics);
    // The user (or the page) scrolls a document.
    void RaiseScroll(int nFrame, int nLeft, int nTop);
    void RaiseCtrlActivation(const CCtrlActivation& activation);

private:
    bool Command(const QString& strCommand);

    CFakeBrowserHost& m_host;
    QString m_strId;
    QString m_strUrl;
    QString m_strTitle;
    bool m_bBusy = false;
    bool m_bVisible = true;
    bool m_bOpen = true;
    bool m_bResizable = true;
    QString m_strCaption;
    QRect m_bounds{0, 0, 800, 600};
    QList<CFrame> m_frames;
    QHash<int, CScrollMetrics> m_metrics;
    QStringList m_commands;
    bool m_bIntercept = false;
    qint64 m_nRecordBytes = 0;
    QString m_strServedFrom;
    QStringList m_ownNavigations; // addresses this program navigated to, not yet started
};

} // namespace Twinora::Browser
