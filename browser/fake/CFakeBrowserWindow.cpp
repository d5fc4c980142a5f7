/*
 * Plays a browser window without a browser. Calls from the code under test become text lines in
 * Command, which refuses them once the window is closed; the setters change their field only after
 * the line was accepted. The Raise methods go the other way: the test calls them, and they update
 * the address, title or busy state where needed and emit the matching signal. Handlers may close
 * or release the window meanwhile, so several methods recheck the open flag or hold a reference
 * across a signal.
 */
#include "browser/fake/CFakeBrowserWindow.h"

#include <algorithm>
#include <utility>

#include "browser/fake/CFakeBrowserHost.h"

namespace Twinora::Browser {

CFakeBrowserWindow::CFakeBrowserWindow(CFakeBrowserHost& host, const QString& strId, const QString& strUrl,
                                       const QString& strTitle)
    : m_host(host), m_strId(strId), m_strUrl(strUrl), m_strTitle(strTitle)
{
    // The top frame has to be the first entry: AddChildFrame works out a child's index from the
    // list size less this one.
    m_frames.append(TopFrame());
}

// Gate for the commands: on a closed window it records nothing and returns false, so callers
// return before touching their state.
bool CFakeBrowserWindow::Command(const QString& strCommand)
{
    if (!m_bOpen)
        return false;
    m_commands.append(strCommand);
    return true;
}

// Commands are only recorded: the test plays what the browser would do next.
bool CFakeBrowserWindow::Navigate(const CNavigateRequest& request)
{
    if (!m_bOpen)
        return false;
    if (!request.m_bPostDataComplete) {
        Q_EMIT CommandFailed(QStringLiteral("Navigate"), QStringLiteral("the body to post is not whole"));
        return false;
    }
    // Remembered until a typed RaiseBeforeNavigate to the same address takes the entry out. The
    // open check comes first so that a closed window gathers no entries.
    m_ownNavigations.append(request.m_strUrl);
    QString strCommand = QStringLiteral("Navigate ") + request.m_strUrl;
    if (!request.m_strTargetFrame.isEmpty())
        strCommand += QStringLiteral(" target=") + request.m_strTargetFrame;
    if (!request.m_postData.isEmpty())
        strCommand += QStringLiteral(" post=") + QString::fromUtf8(request.m_postData);
    return Command(strCommand);
}

bool CFakeBrowserWindow::GoHome()
{
    return Command(QStringLiteral("GoHome"));
}

bool CFakeBrowserWindow::Quit()
{
    return Command(QStringLiteral("Quit"));
}

bool CFakeBrowserWindow::SetVisible(bool bVisible)
{
    if (!Command(QStringLiteral("SetVisible %1").arg(bVisible)))
        return false;
    m_bVisible = bVisible;
    return true;
}

bool CFakeBrowserWindow::SetBounds(const QRect& bounds)
{
    if (!Command(QStringLiteral("SetBounds %1,%2 %3x%4")
                     .arg(bounds.x())
                     .arg(bounds.y())
                     .arg(bounds.width())
                     .arg(bounds.height())))
        return false;
    // The new rectangle is in place before the signal, so a handler that asks for Bounds gets it.
    // Setting the same rectangle again records the command but emits nothing.
    const QRect before = std::exchange(m_bounds, bounds);
    if (m_bounds != before)
        Q_EMIT BoundsChanged(m_bounds);
    return true;
}

bool CFakeBrowserWindow::MoveTo(const QPoint& position)
{
    if (!Command(QStringLiteral("MoveTo %1,%2").arg(position.x()).arg(position.y())))
        return false;
    const QRect before = m_bounds;
    m_bounds.moveTo(position);
    if (m_bounds != before)
        Q_EMIT BoundsChanged(m_bounds);
    return true;
}

bool CFakeBrowserWindow::SetResizable(bool bResizable)
{
    if (!Command(QStringLiteral("SetResizable %1").arg(bResizable ? 1 : 0)))
        return false;
    m_bResizable = bResizable;
    return true;
}

bool CFakeBrowserWindow::SetCaption(const QString& strCaption)
{
    if (!Command(QStringLiteral("SetCaption ") + strCaption))
        return false;
    m_strCaption = strCaption;
    return true;
}

void CFakeBrowserWindow::SetRequested(const CCreateWindow& request)
{
    // A request with an empty rectangle keeps the present bounds, at first 800x600. The values are
    // set directly, so no command is recorded and no BoundsChanged is emitted.
    if (!request.m_bounds.isEmpty())
        m_bounds = request.m_bounds;
    m_bVisible = request.m_bVisible;
    m_bResizable = request.m_bResizable;
    m_strCaption = request.m_strCaption;
}

void CFakeBrowserWindow::RaiseCrashed()
{
    if (!m_bOpen)
        return;
    const std::shared_ptr<CFakeBrowserWindow> pKeep = m_host.FakeWindow(m_strId);
    m_bBusy = false;
    Q_EMIT Crashed();
}

bool CFakeBrowserWindow::BringToFront()
{
    return Command(QStringLiteral("BringToFront"));
}

CScrollMetrics CFakeBrowserWindow::Metrics(int nFrame) const
{
    // Without an entry for the frame, content and view are both the window's height, which leaves
    // ScrollTo no vertical room: at the first size its limit is 600 - 600 = 0.
    return m_metrics.value(nFrame, CScrollMetrics{m_bounds.height(), 0, 0, m_bounds.height()});
}

void CFakeBrowserWindow::SetMetrics(int nFrame, const CScrollMetrics& metrics)
{
    m_metrics.insert(nFrame, metrics);
    Q_EMIT MetricsChanged(nFrame, metrics);
}

bool CFakeBrowserWindow::ScrollTo(int nFrame, int nLeft, int nTop)
{
    if (!Command(QStringLiteral("ScrollTo %1 %2,%3").arg(nFrame).arg(nLeft).arg(nTop)))
        return false;
    // Handlers may drop the last reference the code under test holds.
    const std::shared_ptr<CFakeBrowserWindow> pKeep = m_host.FakeWindow(m_strId);
    CScrollMetrics metrics = Metrics(nFrame);
    const CScrollMetrics before = metrics;
    // The metrics have no width to clamp the horizontal position to.
    metrics.m_nScrollLeft = std::max(0, nLeft);
    // The lowest position is content height less visible height: with 2000 and 600, a request for
    // 1800 ends at 1400 and one for -5 at 0. The inner max keeps the upper bound from going
    // negative for a short document, which std::clamp does not allow.
    metrics.m_nScrollTop =
        std::clamp(nTop, 0, std::max(0, metrics.m_nScrollHeight - metrics.m_nClientHeight));
    m_metrics.insert(nFrame, metrics);
    const bool bMoved = metrics != before;
    Q_EMIT ScrollToDone(nFrame, metrics, bMoved);
    if (bMoved && m_bOpen)
        Q_EMIT Scrolled(nFrame, metrics, true);
    return true;
}

void CFakeBrowserWindow::RaiseScroll(int nFrame, int nLeft, int nTop)
{
    CScrollMetrics metrics = Metrics(nFrame);
    metrics.m_nScrollLeft = nLeft;
    metrics.m_nScrollTop = nTop;
    m_metrics.insert(nFrame, metrics);
    Q_EMIT Scrolled(nFrame, metrics, false);
}

void CFakeBrowserWindow::RaiseCtrlActivation(const CCtrlActivation& activation)
{
    Q_EMIT CtrlActivated(activation);
}

CFrame CFakeBrowserWindow::AddChildFrame(const QString& strId)
{
    // Frames added this way are the top document's, in window.frames order.
    CFrame frame{strId, m_strId, false};
    // Counts from zero without the top frame: the first child finds one entry and gets 0, the
    // second gets 1.
    frame.m_nIndex = int(m_frames.size()) - 1;
    m_frames.append(frame);
    return frame;
}

bool CFakeBrowserWindow::RaiseBeforeNavigate(const CFrame& frame, const QString& strUrl,
                                             ENavigationCause eCause)
{
    CBeforeNavigate event;
    event.m_frame = frame;
    event.m_strUrl = strUrl;
    event.m_eCause = eCause;
    return RaiseBeforeNavigate(std::move(event));
}

bool CFakeBrowserWindow::RaiseBeforeNavigate(CBeforeNavigate event)
{
    // The fake holds every navigation it plays, so that the rules' cancellations can be tested.
    event.m_bCancellable = true;
    // Only a typed navigation uses up an entry, and removeOne takes a single one: after two
    // Navigate calls to the same address, the next two typed navigations there count as own and
    // the third does not.
    if (event.m_eCause == ENavigationCause::Typed && m_ownNavigations.removeOne(event.m_strUrl))
        event.m_bOwnNavigation = true;
    Q_EMIT BeforeNavigate(event);
    return !event.m_bCancel;
}

void CFakeBrowserWindow::RaiseClickedNewTab(const QString& strUrl)
{
    CNewWindow event;
    event.m_strUrl = strUrl;
    event.m_strOpenerId = m_strId;
    event.m_bCancellable = false;
    event.m_bFromClick = true;
    Q_EMIT NewWindow(event);
}

bool CFakeBrowserWindow::SetInterceptNavigations(bool bIntercept)
{
    if (!Command(QStringLiteral("SetInterceptNavigations %1").arg(bIntercept)))
        return false;
    m_bIntercept = bIntercept;
    return true;
}

bool CFakeBrowserWindow::GoHistory(int nDelta)
{
    return Command(QStringLiteral("GoHistory %1").arg(nDelta));
}

bool CFakeBrowserWindow::RecordResponses(qint64 nMaxBytes)
{
    if (nMaxBytes < 0 || !Command(QStringLiteral("RecordResponses %1").arg(nMaxBytes)))
        return false;
    m_nRecordBytes = nMaxBytes;
    return true;
}

bool CFakeBrowserWindow::ServeFrom(const CWindowRef& pSource)
{
    const QString strSource = pSource ? pSource->Id() : QString();
    // A null source, or one with an empty id, is recorded as "-" and leaves ServedFrom empty.
    if (!Command(QStringLiteral("ServeFrom ") + (strSource.isEmpty() ? QStringLiteral("-") : strSource)))
        return false;
    m_strServedFrom = strSource;
    return true;
}

void CFakeBrowserWindow::RaiseNavigateComplete(const CFrame& frame, const QString& strUrl)
{
    if (frame.m_bTop) {
        m_strUrl = strUrl;
        // The old title belongs to the old page; until RaiseTitleChange sets a new one,
        // LocationName falls back to the new address.
        m_strTitle.clear();
    }
    Q_EMIT NavigateComplete(frame, strUrl);
}

void CFakeBrowserWindow::RaiseDocumentComplete(const CFrame& frame, const QString& strUrl)
{
    Q_EMIT DocumentComplete(frame, strUrl);
}

void CFakeBrowserWindow::RaiseWithinDocument(const CFrame& frame, const QString& strUrl)
{
    if (frame.m_bTop)
        m_strUrl = strUrl;
    Q_EMIT NavigatedWithinDocument(frame, strUrl);
}

void CFakeBrowserWindow::RaiseTitleChange(const QString& strTitle)
{
    m_strTitle = strTitle;
    // Sends LocationName rather than the argument, so an empty title is reported as the address.
    Q_EMIT TitleChange(LocationName());
}

bool CFakeBrowserWindow::RaiseNewWindow(const QString& strUrl)
{
    CNewWindow event;
    event.m_strUrl = strUrl;
    event.m_strOpenerId = m_strId;
    Q_EMIT NewWindow(event);
    return !event.m_bCancel;
}

bool CFakeBrowserWindow::Browse(const QString& strUrl, const QString& strTitle, ENavigationCause eCause)
{
    if (!m_bOpen || !RaiseBeforeNavigate(TopFrame(), strUrl, eCause))
        return false;
    m_bBusy = true;
    RaiseNavigateComplete(TopFrame(), strUrl);
    // A handler may have closed the window during the last step. The remaining steps are dropped,
    // yet the result is true because nobody cancelled the navigation.
    if (!m_bOpen)
        return true;
    RaiseTitleChange(strTitle);
    if (!m_bOpen)
        return true;
    RaiseDocumentComplete(TopFrame(), strUrl);
    m_bBusy = false;
    return true;
}

void CFakeBrowserWindow::RaiseClosed()
{
    if (!m_bOpen)
        return;
    // Handlers may drop the last reference the code under test holds.
    const std::shared_ptr<CFakeBrowserWindow> pKeep = m_host.FakeWindow(m_strId);
    // Cleared before the signal, so a handler's commands are refused and a nested RaiseClosed
    // returns at once. The host is told last, after the handlers have run.
    m_bOpen = false;
    m_bBusy = false;
    Q_EMIT Closed();
    m_host.WindowHasClosed(m_strId);
}

} // namespace Twinora::Browser
