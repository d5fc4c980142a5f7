/*
 * Runs several browser windows as one: it opens them, repeats a navigation of one window in the
 * others, chains the heights of their documents and shuts them down. m_eState normally goes from
 * Idle through Starting and Running to ShuttingDown and Finished, and handlers check it because
 * browser events can arrive late. A cycle begins in OnBeforeNavigate, passes through
 * NavigateBrowsers and the windows' completions, and reaches MeasureSegments, after which
 * PropogateScroll may move documents. In a served cycle the followers wait until the master, the
 * first entry of m_browsers, has its page.
 */
#include "spreadpane/core/CSpreadpaneDlg.h"

#include "browser/IBrowserHost.h"
#include "browser/IBrowserWindow.h"
#include "common/CSettingsStore.h"
#include "common/Languages.h"
#include "common/Logging.h"
#include "common/SettingsKeys.h"
#include "spreadpane/core/CIEEventSink.h"
#include "spreadpane/core/CInfo.h"
#include "spreadpane/core/CSinkCallback.h"
#include "spreadpane/core/ISpreadpanePrompts.h"
#include "spreadpane/core/ScrollArithmetic.h"

#include <algorithm>

namespace Twinora::Spreadpane {

using Browser::CFrame;
using Browser::CWindowRef;

CSpreadpaneSettings CSpreadpaneSettings::Read()
{
    namespace Keys = Twinora::Keys::Spreadpane;
    const CSettingsStore store;
    CSpreadpaneSettings settings;
    // A stored count of 0 becomes 1, so there is a master to start with, and a negative delay
    // becomes 0 below. The other numbers are passed on as stored.
    settings.m_nInitialBrowsers = std::clamp(store.GetProfileInt(Keys::InitialNumBrowsers), 1, kMaxBrowsers);
    settings.m_nOverlap = store.GetProfileInt(Keys::Overlap);
    settings.m_nCloseOption = store.GetProfileInt(Keys::CloseOption);
    settings.m_nScrollStyle = store.GetProfileInt(Keys::ScrollStyle);
    settings.m_bShowCloseWarning = store.GetProfileInt(Keys::ShowCloseWarning) != 0;
    settings.m_bPlaceWindows = store.GetProfileInt(Keys::PlaceWindows) != 0;
    settings.m_bCacheSlaves = store.GetProfileInt(Keys::CacheSlaves) != 0;
    settings.m_bBringForthOnDocComplete = store.GetProfileInt(Keys::BringForthOnDocComplete) != 0;
    settings.m_bBringForthOnNavigate = store.GetProfileInt(Keys::BringForthOnNavigate) != 0;
    settings.m_bLockResize = store.GetProfileInt(Keys::LockResize) != 0;
    settings.m_nFDCDelay = std::max(0, store.GetProfileInt(Keys::FDCDelay));
    return settings;
}

CSpreadpaneDlg::CSpreadpaneDlg(Browser::IBrowserHost& host, ISpreadpanePrompts& prompts, QObject* pParent)
    : QObject(pParent), m_host(host), m_prompts(prompts), m_pCallback(std::make_unique<CDlgCallback>(this))
{
    m_measureTimer.setSingleShot(true);
    // The end of the wait that TryMeasure began. It calls MeasureSegments directly rather than
    // TryMeasure, so a page that still has not told its height cannot prolong the wait; its height
    // is taken as reported. The completion check is repeated because a new navigation may have
    // begun meanwhile.
    connect(&m_measureTimer, &QTimer::timeout, this, [this] {
        if (m_bMeasurePending && AllDocumentsComplete()) {
            m_bMeasurePending = false;
            MeasureSegments();
        }
    });
    m_quitWait.setSingleShot(true);
    connect(&m_quitWait, &QTimer::timeout, this, &CSpreadpaneDlg::FinishShutdown);
    connect(&m_host, &Browser::IBrowserHost::WindowOpened, this, &CSpreadpaneDlg::OnWindowOpened);
    connect(&m_host, &Browser::IBrowserHost::CreateFailed, this, &CSpreadpaneDlg::OnCreateFailed);
    // The browser went away: every window has gone with it, and nothing is asked.
    connect(&m_host, &Browser::IBrowserHost::Disconnected, this, [this] {
        if (m_eState == EState::Running)
            Shutdown(false);
    });
}

CSpreadpaneDlg::~CSpreadpaneDlg()
{
    // All sinks are disconnected before the first info object is destroyed, so the destruction of
    // one window's state cannot bring in reports from another.
    for (const auto& pInfo : m_browsers)
        pInfo->Unadvise();
    m_browsers.clear();
}

CBInfo* CSpreadpaneDlg::BrowserInfo(int nIndex) const
{
    if (nIndex < 0 || nIndex >= int(m_browsers.size()))
        return nullptr;
    return m_browsers[size_t(nIndex)].get();
}

void CSpreadpaneDlg::OnInitDialog(const QList<CDisplayInfo>& displays)
{
    OnInitDialog(displays, CSpreadpaneSettings::Read());
}

void CSpreadpaneDlg::OnInitDialog(const QList<CDisplayInfo>& displays, const CSpreadpaneSettings& settings)
{
    if (m_eState != EState::Idle)
        return;
    // The count is clamped again because a caller can pass settings that did not come from Read.
    m_settings = settings;
    m_settings.m_nInitialBrowsers =
        std::clamp(m_settings.m_nInitialBrowsers, 1, CSpreadpaneSettings::kMaxBrowsers);
    m_nLanguage = CSettingsStore::ReadLanguage();
    m_nLangOffset = Twinora::LanguageOffset(EProgram::Spreadpane, m_nLanguage);
    m_bFirstDocComplete = true;
    for (int i = 0; i < m_settings.m_nInitialBrowsers; ++i) {
        auto pInfo = std::make_unique<CBInfo>(i);
        pInfo->Sink()->SetCallback(m_pCallback.get());
        // The raw pointer in the timer's handler stays valid because the timer is a member of the
        // same object: once the info is destroyed, its timer can no longer fire.
        CBInfo* pRaw = pInfo.get();
        connect(&pRaw->m_completionTimer, &QTimer::timeout, this, [this, pRaw] { OnCompletionTimer(*pRaw); });
        m_browsers.push_back(std::move(pInfo));
    }
    m_layout.Enumerate(displays);
    m_layout.Arrange(BrowserCount());
    // Set before any window is requested, since OnWindowOpened keeps a window only in this state
    // and quits it in any other.
    m_eState = EState::Starting;
    CreateBrowsers();
}

void CSpreadpaneDlg::CreateBrowsers()
{
    for (const auto& pInfo : m_browsers) {
        const int i = pInfo->m_nIndex;
        // Blank first: the windows go home together once all are connected, each its own
        // navigation, so that every one of them is seen from its start.
        Browser::CCreateWindow request(QStringLiteral("about:blank"));
        if (m_settings.m_bPlaceWindows && m_layout.CanPlace())
            request.m_bounds =
                QRect(m_layout.GetWindowPos(i), QSize(m_layout.GetWindowWidth(), m_layout.GetWindowHeight()));
        request.m_bBars = i == 0;
        request.m_bResizable = !m_settings.m_bLockResize;
        request.m_strCaption = CIEEventSink::CaptionFor(i);
        // Creation is asynchronous: a non-zero id is kept in m_creating until WindowOpened or
        // CreateFailed answers it, and 0 means the request failed at once. If every request fails
        // at once no answer will follow, so the loop's end calls FinishCreation itself.
        const Browser::CCreateRequestId nRequest = m_host.CreateWindow(request);
        if (nRequest == 0) {
            m_createErrors.append(m_host.errorString());
            continue;
        }
        m_creating.insert(nRequest, pInfo.get());
    }
    if (m_creating.isEmpty())
        FinishCreation();
}

void CSpreadpaneDlg::OnWindowOpened(const CWindowRef& pWindow, Browser::CCreateRequestId nRequest)
{
    if (!m_creating.contains(nRequest) || !pWindow)
        return;
    // Taking the entry out makes each request count once; whichever answer empties m_creating,
    // success or failure, finishes the creation.
    CBInfo* pInfo = m_creating.take(nRequest);
    // Asked for before the program ended: it is not kept.
    if (m_eState != EState::Starting) {
        pWindow->Quit();
        return;
    }
    pInfo->SetBrowser(pWindow);
    pInfo->Advise();
    connect(pWindow.get(), &Browser::IBrowserWindow::BoundsChanged, this, [this] {
        if (m_eState == EState::Running)
            CheckPlacement();
    });
    pWindow->SetInterceptNavigations(true);
    if (m_creating.isEmpty())
        FinishCreation();
}

void CSpreadpaneDlg::OnCreateFailed(const QString& strError, Browser::CCreateRequestId nRequest)
{
    if (!m_creating.remove(nRequest))
        return;
    m_createErrors.append(strError);
    if (m_creating.isEmpty())
        FinishCreation();
}

void CSpreadpaneDlg::FinishCreation()
{
    if (m_eState != EState::Starting)
        return;
    // Those that opened go on, numbered without gaps.
    const auto itEnd = std::remove_if(m_browsers.begin(), m_browsers.end(),
                                      [](const std::unique_ptr<CBInfo>& pInfo) { return !pInfo->Browser(); });
    // Read before the erase, which invalidates itEnd. With windows 0, 1 and 2 requested and 1
    // failed, the old number 2 becomes 1, and the layout is arranged again for two windows. If
    // window 0 failed, the next one that opened becomes the master.
    const bool bGaps = itEnd != m_browsers.end();
    m_browsers.erase(itEnd, m_browsers.end());
    if (m_browsers.empty()) {
        // Empty error texts are dropped so that the first one with words is shown.
        m_createErrors.removeAll(QString());
        const QString strError = m_createErrors.isEmpty()
                                     ? QStringLiteral("No browser window could be opened.")
                                     : m_createErrors.first();
        qCWarning(lcSpreadpane, "No browser window opened: %s", qUtf8Printable(strError));
        m_eState = EState::Finished;
        // Queued because FinishCreation can run inside OnInitDialog when every request fails at
        // once; the error and the Finished signal then come after the caller has returned.
        QMetaObject::invokeMethod(
            this,
            [this, strError] {
                m_prompts.ShowError(strError);
                Q_EMIT Finished(1);
            },
            Qt::QueuedConnection);
        return;
    }
    if (bGaps) {
        qCWarning(lcSpreadpane, "%d of %d browser windows could not be opened: %s",
                  m_settings.m_nInitialBrowsers - BrowserCount(), m_settings.m_nInitialBrowsers,
                  qUtf8Printable(m_createErrors.value(0)));
        Renumber();
        m_layout.Arrange(BrowserCount());
        PlaceWindows(true);
    }
    CBInfo& master = *m_browsers.front();
    // Recording starts before the first navigation, so the master's answers are there when
    // followers are later served from it.
    master.Browser()->RecordResponses(kRecordBytes);
    m_eState = EState::Running;
    CheckPlacement();
    // Every window loads the home page by itself.
    for (const auto& pInfo : m_browsers) {
        pInfo->m_bIntercept = false;
        pInfo->m_bDocComplete = false;
        pInfo->ResetDocument();
        pInfo->Sink()->Reset();
    }
    // A second loop, so that each window's flags and counts are reset before the first one starts
    // loading. A window that cannot go home counts as complete, otherwise AllDocumentsComplete
    // would wait for it in vain.
    for (const auto& pInfo : m_browsers) {
        if (!pInfo->Browser()->GoHome())
            pInfo->m_bDocComplete = true;
    }
    Q_EMIT BrowsersCreated();
}

void CSpreadpaneDlg::Renumber()
{
    for (int i = 0; i < BrowserCount(); ++i) {
        CBInfo& info = *m_browsers[size_t(i)];
        // Captions are rewritten here only while starting; once running, a window that moves up
        // gets its new number without a new caption from this method.
        if (info.m_nIndex != i && m_eState == EState::Starting && info.Browser())
            info.Browser()->SetCaption(CIEEventSink::CaptionFor(i));
        info.m_nIndex = i;
    }
}

void CSpreadpaneDlg::PlaceWindows(bool bResize)
{
    if (!m_settings.m_bPlaceWindows || !m_layout.CanPlace())
        return;
    for (const auto& pInfo : m_browsers) {
        if (!pInfo->Browser())
            continue;
        const QPoint position = m_layout.GetWindowPos(pInfo->m_nIndex);
        // With bResize false only the position changes, so sizes the user or the browser has set
        // survive a change of displays.
        if (bResize)
            pInfo->Browser()->SetBounds(
                QRect(position, QSize(m_layout.GetWindowWidth(), m_layout.GetWindowHeight())));
        else
            pInfo->Browser()->MoveTo(position);
    }
}

void CSpreadpaneDlg::CheckPlacement()
{
    // Setting bounds raises BoundsChanged, which leads back here. The counter breaks that circle:
    // it rises with each correction, and once it has reached 8 no further pass starts, even if the
    // widths still differ.
    if (!m_settings.m_bPlaceWindows || !m_layout.CanPlace() || m_browsers.empty() || m_nPlacementChecks >= 8)
        return;
    const CWindowRef& pMaster = m_browsers.front()->Browser();
    if (!pMaster)
        return;
    // The browser keeps windows at a minimum width: the others take the same, overlapping.
    int nWidest = 0;
    for (const auto& pInfo : m_browsers) {
        if (pInfo->Browser())
            nWidest = std::max(nWidest, pInfo->Browser()->Bounds().width());
    }
    if (nWidest > m_layout.GetWindowWidth() && nWidest > m_layout.MinimumWidth()) {
        ++m_nPlacementChecks;
        qCDebug(lcSpreadpane, "The browser keeps windows %d wide: laid out again", nWidest);
        m_layout.SetMinimumWidth(nWidest);
        m_layout.Arrange(BrowserCount());
        PlaceWindows(true);
        return;
    }
    // Every page as wide as the master's, so that it breaks its lines the same in all. The master
    // is framed by the browser and the followers by the window manager: once a follower and the
    // master, equally wide outside, have told how wide their pages are, the follower is made
    // wider by the difference (learnt once, so that a report late for a resize misleads nothing);
    // until then, as wide as the master outside.
    const int nWidth = pMaster->Bounds().width();
    const int nMasterPage = pMaster->Metrics(Browser::CFrame::kTopDocument).m_nClientWidth;
    for (const auto& pInfo : m_browsers) {
        const CWindowRef& pWindow = pInfo->Browser();
        if (!pWindow || pWindow == pMaster)
            continue;
        const int nPage = pWindow->Metrics(Browser::CFrame::kTopDocument).m_nClientWidth;
        // Example: both windows are 500 wide outside, the master's page is 488 wide and this one's
        // 484. The allowance becomes 4 and the follower is made 504 wide. A width of 0 means that
        // the page has not told it yet, and unequal outer widths would mix the frame's difference
        // with the resize.
        if (!pInfo->m_nWidthAllowance && nMasterPage > 0 && nPage > 0 && pWindow->Bounds().width() == nWidth)
            pInfo->m_nWidthAllowance = nMasterPage - nPage;
        const int nWanted = nWidth + pInfo->m_nWidthAllowance.value_or(0);
        if (pWindow->Bounds().width() != nWanted) {
            ++m_nPlacementChecks;
            qCDebug(lcSpreadpane, "Browser %d is %d wide, the master %d: made %d wide", pInfo->m_nIndex,
                    pWindow->Bounds().width(), nWidth, nWanted);
            QRect bounds = pWindow->Bounds();
            bounds.setWidth(nWanted);
            pWindow->SetBounds(bounds);
        }
    }
}

void CSpreadpaneDlg::OnDisplaysChanged(const QList<CDisplayInfo>& displays)
{
    // The layout follows the displays in every state, but windows are moved only while running.
    m_layout.Enumerate(displays);
    m_layout.Arrange(BrowserCount());
    if (m_eState == EState::Running)
        PlaceWindows(false);
}

// Navigation cycles.

void CSpreadpaneDlg::OnBeforeNavigate(CBInfo& info, const Browser::CBeforeNavigate& event)
{
    // Three kinds of event get past this point: a step in the page history, a cancelled navigation
    // that is issued again in the windows, and an uncancelled one that is left alone. For a frame
    // the request names the target by the frame's index, so the same frame is addressed in each
    // window.
    if (m_eState != EState::Running)
        return;
    Browser::CNavigateRequest request;
    request.m_strUrl = event.m_strUrl;
    if (!event.m_frame.m_bTop)
        request.m_strTargetFrame = QString::number(event.m_frame.m_nIndex);
    if (event.m_frame.m_bTop && event.m_eCause == Browser::ENavigationCause::BackForward) {
        // A history step stays one in every window, so no window's history grows.
        const int nDelta = HistoryDelta(event.m_strUrl);
        // A delta of 0 means that the address is not in m_history. The event is then treated as an
        // ordinary navigation, or ignored if it was not cancelled.
        if (nDelta != 0) {
            m_bHistoryStep = true;
            m_nHistoryDelta = nDelta;
            m_nHistoryIndex += nDelta;
            // An uncancelled step is already under way in its window, so that window becomes the
            // source and is sent no command. The cycle is then unserved even with CacheSlaves on:
            // the other windows step at once and do not wait for the master.
            m_pHistorySource = event.m_bCancel ? nullptr : &info;
            StartCycle(request, m_pHistorySource == nullptr && m_settings.m_bCacheSlaves);
            return;
        }
    }
    if (!event.m_bCancel)
        return;
    m_bHistoryStep = false;
    m_pHistorySource = nullptr;
    if (event.m_method == "POST" || !event.m_postData.isEmpty()) {
        request.m_postData = event.m_postData;
        request.m_headers = event.m_headers;
        request.m_bPostDataComplete = event.m_bPostDataComplete;
    }
    if (event.m_frame.m_bTop) {
        // A new page drops the entries ahead of the current one, as a browser does. With A, B, C
        // and index 1, going to D leaves A, B, D and index 2. Frame navigations leave this list
        // untouched.
        m_history = m_history.mid(0, m_nHistoryIndex + 1);
        m_history.append(event.m_strUrl);
        m_nHistoryIndex = int(m_history.size()) - 1;
    }
    // A posted form reaches the server once, from the master; the followers are served its
    // answer even when they otherwise load pages themselves.
    StartCycle(request, m_settings.m_bCacheSlaves || !request.m_postData.isEmpty());
}

void CSpreadpaneDlg::StartCycle(const Browser::CNavigateRequest& request, bool bServed)
{
    // Kept as a member because the followers of a served cycle are sent the same request later,
    // from OnDocumentComplete.
    m_navigation = request;
    m_bServedCycle = bServed;
    m_bFollowersStarted = false;
    m_bMeasured = false;
    m_bMeasurePending = false;
    m_bCycleErrorShown = false;
    m_measureTimer.stop();
    // Followers are marked incomplete even when they are not navigated yet. Otherwise the master's
    // completion, or a command that fails at once, would find all windows complete and measure the
    // followers' previous pages.
    for (const auto& pInfo : m_browsers) {
        pInfo->m_bIntercept = false;
        pInfo->m_bDocComplete = false;
    }
    // A served cycle starts with window 0 alone; an unserved one starts them all. With 3 windows
    // the range is 0 to 0 or 0 to 2.
    NavigateBrowsers(0, bServed ? 0 : BrowserCount() - 1);
}

void CSpreadpaneDlg::NavigateBrowsers(int nFirst, int nLast)
{
    nFirst = std::max(0, nFirst);
    nLast = std::min(nLast, BrowserCount() - 1);
    for (int i = nFirst; i <= nLast; ++i) {
        m_browsers[size_t(i)]->m_bIntercept = false;
        m_browsers[size_t(i)]->m_bDocComplete = false;
    }
    // Held by value, like pWindow below, so the references stay good for the whole loop. The loop
    // also compares i with the current count on each round, in case a window has gone meanwhile.
    const CWindowRef pMaster = m_browsers.empty() ? nullptr : m_browsers.front()->Browser();
    for (int i = nFirst; i <= nLast && i < BrowserCount(); ++i) {
        CBInfo& info = *m_browsers[size_t(i)];
        const CWindowRef pWindow = info.Browser();
        if (m_settings.m_bBringForthOnNavigate && pWindow)
            pWindow->BringToFront();
        info.ResetDocument();
        if (!pWindow)
            continue;
        // The document state and the sink's counts are cleared before the command is sent, so
        // events of the new navigation are not added to those of the old one. The history source
        // goes through this too, since it is loading a new page like the rest.
        info.Sink()->Reset();
        if (&info == m_pHistorySource) {
            // It is already on its way.
            info.m_bIntercept = true;
            continue;
        }
        const bool bServed = i > 0 && m_bServedCycle;
        // ServeFrom is called only when the mode changes. Window 0 is never served, because it is
        // the one that supplies the record.
        if (bServed != info.m_bServed) {
            info.m_bServed = bServed;
            pWindow->ServeFrom(bServed ? pMaster : nullptr);
        }
        const bool bSent =
            m_bHistoryStep ? pWindow->GoHistory(m_nHistoryDelta) : pWindow->Navigate(m_navigation);
        if (!bSent)
            NavigationFailed(info, m_host.IsConnected()
                                       ? QStringLiteral("The browser window could not be navigated.")
                                       : m_host.errorString());
    }
}

void CSpreadpaneDlg::NavigationFailed(CBInfo& info, const QString& strError)
{
    // A window fails at most once per cycle: a second report, or one that comes after its page has
    // completed, is ignored. A failed window counts as complete so that the others can still be
    // measured, and m_bCycleErrorShown limits the cycle to one message however many windows fail.
    if (info.m_bDocComplete)
        return;
    qCWarning(lcSpreadpane, "CSpreadpaneDlg::NavigateBrowsers - Browser %d failed to navigate: %s",
              info.m_nIndex, qUtf8Printable(strError));
    info.m_bDocComplete = true;
    if (!m_bCycleErrorShown) {
        m_bCycleErrorShown = true;
        ShowErrorLater(strError);
    }
    // The followers wait for the master: without its page the cycle ends here.
    if (info.m_nIndex == 0 && m_bServedCycle && !m_bFollowersStarted) {
        // These followers were sent nothing in this cycle, so they still show their earlier pages;
        // marking them complete lets the cycle end with those.
        for (const auto& pInfo : m_browsers)
            pInfo->m_bDocComplete = true;
    }
    EndCycleIfComplete();
}

void CSpreadpaneDlg::EndCycleIfComplete()
{
    // Needed wherever a window leaves the cycle without completing, by failing or by closing: if
    // it was the last one awaited, no further completion event would start the measurement.
    if (!m_bMeasured && !m_bMeasurePending && AllDocumentsComplete())
        TryMeasure();
}

void CSpreadpaneDlg::OnCommandFailed(CBInfo& info, const QString& strCommand, const QString& strError)
{
    qCWarning(lcSpreadpane, "Browser %d: %s failed: %s", info.m_nIndex, qUtf8Printable(strCommand),
              qUtf8Printable(strError));
    // Only failed navigations end a window's part in the cycle. Other commands, such as a scroll,
    // are logged and change nothing else.
    const bool bNavigation = strCommand.startsWith(QLatin1StringView("Navigate")) ||
                             strCommand.startsWith(QLatin1StringView("Page.navigate")) ||
                             strCommand.startsWith(QLatin1StringView("GoHistory")) ||
                             strCommand.startsWith(QLatin1StringView("GoHome"));
    if (bNavigation && m_eState == EState::Running)
        NavigationFailed(info, strError);
}

void CSpreadpaneDlg::OnDocumentComplete(CBInfo& info, const CFrame& frame)
{
    if (m_eState != EState::Running)
        return;
    if (info.m_nIndex == 0) {
        const QString strUrl = info.Browser() ? info.Browser()->LocationUrl() : QString();
        if (m_bFirstDocComplete) {
            // The home page at start: every window loaded its own.
            m_bFirstDocComplete = false;
            m_history = QStringList{strUrl};
            m_nHistoryIndex = 0;
        } else {
            // The entry was stored with the address asked for. It is replaced by the one the
            // window ended at, for example after a redirect, because HistoryDelta compares whole
            // addresses and would not find the page otherwise.
            if (frame.m_bTop && m_nHistoryIndex >= 0 && m_nHistoryIndex < m_history.size())
                m_history[m_nHistoryIndex] = strUrl;
            // The flag is set before the followers are navigated, so a further completion of the
            // master in the same cycle does not send them off again.
            if (m_bServedCycle && !m_bFollowersStarted) {
                m_bFollowersStarted = true;
                NavigateBrowsers(1, BrowserCount() - 1);
            }
        }
    }
    if (m_settings.m_bBringForthOnDocComplete && info.Browser())
        info.Browser()->BringToFront();
    if (AllDocumentsComplete())
        TryMeasure();
    // Raised after the window that completed, so the master ends up on top.
    if (m_settings.m_bBringForthOnDocComplete && !m_browsers.empty() && m_browsers.front()->Browser())
        m_browsers.front()->Browser()->BringToFront();
}

bool CSpreadpaneDlg::AllDocumentsComplete() const
{
    return std::all_of(m_browsers.cbegin(), m_browsers.cend(),
                       [](const std::unique_ptr<CBInfo>& pInfo) { return pInfo->m_bDocComplete; });
}

int CSpreadpaneDlg::HistoryDelta(const QString& strUrl) const
{
    const int nSize = int(m_history.size());
    // Searches outwards from the current entry, so the nearest match wins, and the step back is
    // tried before the step forward. With A, B, A and index 1, address A gives -1, not 1. The
    // current entry itself is not compared, so an address found only there gives 0.
    for (int d = 1; d < nSize; ++d) {
        if (m_nHistoryIndex - d >= 0 && m_history[m_nHistoryIndex - d] == strUrl)
            return -d;
        if (m_nHistoryIndex + d < nSize && m_history[m_nHistoryIndex + d] == strUrl)
            return d;
    }
    return 0;
}

void CSpreadpaneDlg::StartCompletionTimer(CBInfo& info, const CFrame& frame)
{
    // The frame and the navigation number are stored together, so that OnCompletionTimer can tell
    // whether they still apply. If ResetDocument raises the number from 4 to 5 in between, the
    // pending 4 no longer matches. Calling this again replaces the frame and restarts the delay.
    info.m_strPendingDisp = frame.m_strId;
    info.m_nPendingNavigation = info.m_nNavigation;
    info.m_completionTimer.start(m_settings.m_nFDCDelay);
}

void CSpreadpaneDlg::OnCompletionTimer(CBInfo& info)
{
    // Emptied as it is read, so one timeout uses the remembered frame once.
    const QString strPending = std::exchange(info.m_strPendingDisp, QString());
    // Only for the navigation it was started for, and only while its frame is still the first.
    if (m_eState != EState::Running || info.m_nPendingNavigation != info.m_nNavigation ||
        info.m_bDocComplete || strPending.isEmpty() || strPending != info.Sink()->FirstDisp())
        return;
    CFrame frame;
    frame.m_strId = strPending;
    frame.m_bTop = info.Browser() && strPending == info.Browser()->Id();
    // Goes through the sink rather than straight to this class's handler, so the page's documents
    // are attached as after an ordinary completion.
    info.Sink()->OnDocumentComplete(frame);
}

// Measuring and scrolling.

void CSpreadpaneDlg::TryMeasure()
{
    if (m_browsers.empty())
        return;
    // The pages say their visible height just after they load; wait for it a little.
    const bool bKnown =
        std::all_of(m_browsers.cbegin(), m_browsers.cend(), [](const std::unique_ptr<CBInfo>& pInfo) {
            return !pInfo->HasDocument() || !pInfo->Browser() ||
                   pInfo->Browser()->Metrics(CFrame::kTopDocument).m_nClientHeight > 0;
        });
    // A window without a document or a browser does not hold the others up. The wait is at least
    // 100 ms, and a running timer is not restarted, so repeated calls cannot push the measurement
    // back. OnMetricsChanged can end the wait sooner.
    if (!bKnown) {
        m_bMeasurePending = true;
        if (!m_measureTimer.isActive())
            m_measureTimer.start(std::max(100, m_settings.m_nFDCDelay));
        return;
    }
    m_bMeasurePending = false;
    m_measureTimer.stop();
    MeasureSegments();
}

void CSpreadpaneDlg::OnMetricsChanged(CBInfo& /*info*/, int nFrame)
{
    if (nFrame != CFrame::kTopDocument)
        return;
    // A page's width is known: the windows' widths are checked by their pages'.
    CheckPlacement();
    // Only a pending measurement is finished here. Heights already taken stay as they are until
    // the next measurement.
    if (m_bMeasurePending && AllDocumentsComplete())
        TryMeasure();
}

void CSpreadpaneDlg::ComputeOffsets(const QList<CInfo*>& peers)
{
    // Heights of 600, 600 and 500 give offsets 0, 600 and 1200. The second loop starts from their
    // sum, 1700, and gives remaining heights of 1700, 1100 and 500. The peers must be in window
    // order, and their heights must be set beforehand.
    int nSum = 0;
    for (CInfo* pPeer : peers) {
        pPeer->SetPosition(nSum, kPosOffset);
        nSum += pPeer->GetPosition(kPosHeight);
    }
    for (CInfo* pPeer : peers) {
        pPeer->SetPosition(nSum, kPosRemaining);
        nSum -= pPeer->GetPosition(kPosHeight);
    }
}

void CSpreadpaneDlg::RecomputeOffsets()
{
    if (m_browsers.empty())
        return;
    // Uses the heights already stored, so a closed window needs no new measurement: when the
    // second of 600, 600 and 500 goes, the offsets become 0 and 600. Frame chains are taken from
    // the frames the master has.
    ComputeOffsets(Peers(*m_browsers.front()));
    for (int f = 0; f < m_browsers.front()->FrameCount(); ++f) {
        if (CFInfo* pFrame = m_browsers.front()->GetFrame(f))
            ComputeOffsets(Peers(*pFrame));
    }
}

QList<CInfo*> CSpreadpaneDlg::Peers(const CInfo& source) const
{
    // The result follows the order of m_browsers, and its positions serve as chain indexes in
    // PropogateScroll. Pages are listed even without a document, and MeasureSegments gives those a
    // height of 0.
    QList<CInfo*> peers;
    for (const auto& pInfo : m_browsers) {
        if (source.m_nType == 0) {
            peers.append(pInfo.get());
        } else if (CFInfo* pFrame = pInfo->GetFrame(source.m_nIndex);
                   pFrame != nullptr && pFrame->HasDocument()) {
            // A frame missing in some windows is chained over those that have it.
            peers.append(pFrame);
        }
    }
    return peers;
}

void CSpreadpaneDlg::MeasureSegments()
{
    if (m_browsers.empty())
        return;
    CBInfo& master = *m_browsers.front();
    const auto heightOf = [](CInfo& info) {
        const CWindowRef& pWindow = info.Owner().Browser();
        return pWindow && info.HasDocument() ? pWindow->Metrics(info.FrameIndex()).m_nClientHeight : 0;
    };
    const QList<CInfo*> pages = Peers(master);
    for (CInfo* pPage : pages) {
        // From here on the user's scrolls of this page are reported; before this the scroll sink
        // has no target for a newly loaded set of heights.
        pPage->SetScrollTarget(m_pCallback.get());
        pPage->SetPosition(heightOf(*pPage), kPosHeight);
    }
    ComputeOffsets(pages);
    // Must be set before the calls below, because PropogateScroll returns at once while it is
    // false. They line the windows up with the master's present position without waiting for the
    // user to scroll.
    m_bMeasured = true;
    if (master.HasDocument() && master.Browser())
        PropogateScroll(master, master.Browser()->Metrics(CFrame::kTopDocument));
    for (int f = 0; f < master.FrameCount(); ++f) {
        CFInfo* pMasterFrame = master.GetFrame(f);
        if (pMasterFrame == nullptr)
            continue;
        // The chain exists only for frames of the master's page; a frame index found in followers
        // alone is not measured.
        const QList<CInfo*> frames = Peers(*pMasterFrame);
        for (CInfo* pFrame : frames) {
            pFrame->SetScrollTarget(m_pCallback.get());
            pFrame->SetPosition(heightOf(*pFrame), kPosHeight);
        }
        ComputeOffsets(frames);
        if (pMasterFrame->HasDocument() && master.Browser())
            PropogateScroll(*pMasterFrame, master.Browser()->Metrics(f));
    }
    Q_EMIT Measured();
}

void CSpreadpaneDlg::OnDocumentScroll(CInfo& info, const Browser::CScrollMetrics& metrics)
{
    PropogateScroll(info, metrics);
}

void CSpreadpaneDlg::PropogateScroll(CInfo& source, const Browser::CScrollMetrics& metrics)
{
    // Until the cycle is measured the heights are another page's.
    if (!m_bMeasured || m_eState != EState::Running || !source.HasDocument())
        return;
    if (source.m_nType != 0 && source.m_nType != 1) {
        qCDebug(lcSpreadpane, "CSpreadpaneDlg::OnScroll received a scroll event from an unknown type: %d.",
                source.m_nType);
        return;
    }
    const QList<CInfo*> peers = Peers(source);
    CScrollChain chain;
    // The position in the chain, which can differ from the window's number: if frame 0 is missing
    // in window 1, window 2's frame is at position 1. A source that is not among its peers is left
    // alone.
    chain.m_nSource = int(peers.indexOf(&source));
    if (chain.m_nSource < 0)
        return;
    chain.m_heights.reserve(peers.size());
    for (CInfo* pPeer : peers)
        chain.m_heights.append(pPeer->GetPosition(kPosHeight));
    chain.m_nScrollTop = metrics.m_nScrollTop;
    chain.m_nScrollHeight = metrics.m_nScrollHeight;
    chain.m_nOverlap = m_settings.m_nOverlap;
    chain.m_nStyle = m_settings.m_nScrollStyle;
    // One target comes back for each peer, in the same order. The source can get a target other
    // than its own position, so it is skipped only when it is already there. Windows before the
    // source move as well as those after it.
    const QList<int> targets = ComputeScrollTargets(chain);
    for (int k = 0; k < peers.size(); ++k) {
        CInfo* pPeer = peers[k];
        if (pPeer == &source && targets[k] == metrics.m_nScrollTop)
            continue;
        const CWindowRef& pWindow = pPeer->Owner().Browser();
        if (!pWindow || !pPeer->HasDocument())
            continue;
        // The horizontal position is copied unchanged to each window. The resulting scrolls come
        // back marked as the program's own and are dropped by CScrollSink, so they do not start
        // another round.
        if (!pWindow->ScrollTo(pPeer->FrameIndex(), metrics.m_nScrollLeft, targets[k]))
            qCWarning(lcSpreadpane, "CSpreadpaneDlg::PropogateScroll - Browser %d failed to scroll.",
                      pPeer->Owner().m_nIndex);
    }
}

// Closing.

void CSpreadpaneDlg::OnQuit(CBInfo& info)
{
    // Handled outside the browser's event, one at a time, by the window's identity.
    m_pendingQuits.append(info.WindowId());
    QMetaObject::invokeMethod(this, &CSpreadpaneDlg::ProcessQuits, Qt::QueuedConnection);
}

void CSpreadpaneDlg::ProcessQuits()
{
    // A prompt opened by OnBrowserQuit may let further queued calls in. They return here, and the
    // outer loop takes their windows from the list afterwards, so two prompts never overlap. The
    // loop stops as soon as a shutdown begins.
    if (m_bInQuit)
        return;
    m_bInQuit = true;
    while (!m_pendingQuits.isEmpty() && (m_eState == EState::Running || m_eState == EState::Starting))
        OnBrowserQuit(m_pendingQuits.takeFirst());
    m_bInQuit = false;
}

void CSpreadpaneDlg::OnBrowserQuit(const QString& strWindowId)
{
    const auto it =
        std::find_if(m_browsers.begin(), m_browsers.end(), [&](const std::unique_ptr<CBInfo>& pInfo) {
            // WindowId is empty for an info object without a window, so an empty id must not match
            // one.
            return !strWindowId.isEmpty() && pInfo->WindowId() == strWindowId;
        });
    if (it == m_browsers.end())
        return;
    // With the connection gone all windows are gone too, so the user is not asked about the rest.
    if (!m_host.IsConnected()) {
        Shutdown(false);
        return;
    }
    // Taken before Renumber shifts the numbers; below, 0 still means that the master was the one
    // that closed.
    const int k = (*it)->m_nIndex;
    // The source is kept as a plain pointer and must not outlive the object erased below.
    if (m_pHistorySource == it->get())
        m_pHistorySource = nullptr;
    (*it)->Unadvise();
    (*it)->UnhookFrames();
    m_browsers.erase(it);
    Renumber();
    RecomputeOffsets();
    if (m_eState == EState::Starting) {
        // While starting, the loss of a follower is accepted and creation goes on; without the
        // master there is nothing to go on with.
        if (k == 0 || m_browsers.empty())
            EndDialog();
        return;
    }
    // The count no longer includes the closed window. Closing a follower of three leaves 2, and
    // the close option decides: 2 asks, 1 closes all, any other value closes just that one.
    // Closing one of two leaves 1, and the program ends without asking.
    if (k != 0 && BrowserCount() > 1) {
        if (m_settings.m_nCloseOption == 2) {
            bool bChecked = false;
            const ECloseChoice eChoice = m_prompts.AskCloseChoice(m_layout.GetPromptCentre(), bChecked);
            // The program may have been shut down while the prompt was open.
            if (m_eState != EState::Running)
                return;
            if (eChoice == ECloseChoice::CloseAll) {
                if (bChecked)
                    m_settings.m_nCloseOption = 1;
            } else {
                // The ticked box is kept only with a definite choice, so a dismissed prompt leaves
                // the option at 2 and the question comes again. Shutdown writes the option to the
                // store.
                if (eChoice == ECloseChoice::CloseOne && bChecked)
                    m_settings.m_nCloseOption = 0;
                EndCycleIfComplete();
                return;
            }
        } else if (m_settings.m_nCloseOption != 1) {
            // The cycle may have waited for that window only.
            EndCycleIfComplete();
            return;
        }
    }
    EndDialog();
}

void CSpreadpaneDlg::EndDialog()
{
    Shutdown(true);
}

void CSpreadpaneDlg::EndUnattended()
{
    Shutdown(false);
}

void CSpreadpaneDlg::BringAllToFront()
{
    // Goes backwards so that the master is raised last and lies on top.
    for (auto it = m_browsers.rbegin(); it != m_browsers.rend(); ++it) {
        if ((*it)->Browser())
            (*it)->Browser()->BringToFront();
    }
}

void CSpreadpaneDlg::Shutdown(bool bAttended)
{
    if (m_eState == EState::ShuttingDown || m_eState == EState::Finished)
        return;
    const bool bWasIdle = m_eState == EState::Idle;
    // Changed before the notice is shown, so that a second call arriving while it is open returns
    // above and events are ignored as no longer Running.
    m_eState = EState::ShuttingDown;
    if (bWasIdle) {
        FinishShutdown();
        return;
    }
    if (bAttended && m_settings.m_bShowCloseWarning) {
        bool bChecked = false;
        m_prompts.ShowExitNotice(m_layout.GetPromptCentre(), bChecked);
        m_settings.m_bShowCloseWarning = !bChecked;
    }
    qCDebug(lcSpreadpane, "Shutdown begun.");
    CSettingsStore store;
    store.WriteProfileInt(Keys::Spreadpane::CloseOption, m_settings.m_nCloseOption);
    store.WriteProfileInt(Keys::Spreadpane::ShowCloseWarning, m_settings.m_bShowCloseWarning ? 1 : 0);
    qCDebug(lcSpreadpane, "Unadvising browser event sinks.");
    m_measureTimer.stop();
    // Disconnected before the windows are told to quit, so their closing is not reported through
    // OnQuit as if the user had closed them.
    for (const auto& pInfo : m_browsers) {
        pInfo->Unadvise();
        pInfo->UnhookFrames();
        pInfo->m_completionTimer.stop();
    }
    qCDebug(lcSpreadpane, "Shutting down browsers.");
    // Windows still being created are quit when they open (m_creating is kept for that).
    for (const auto& pInfo : m_browsers) {
        const CWindowRef& pWindow = pInfo->Browser();
        if (!pWindow || !pWindow->IsOpen())
            continue;
        // The reference keeps the window object alive after its info is gone, and the connection
        // is made before Quit so that its Closed signal cannot be missed.
        m_closing.append(pWindow);
        connect(pWindow.get(), &Browser::IBrowserWindow::Closed, this, &CSpreadpaneDlg::CheckShutdownDone,
                Qt::QueuedConnection);
        pWindow->Quit();
    }
    if (m_closing.isEmpty()) {
        // Queued so that Finished is not emitted inside the call that asked for the shutdown.
        QMetaObject::invokeMethod(this, &CSpreadpaneDlg::FinishShutdown, Qt::QueuedConnection);
        return;
    }
    // Limits the wait: if some window never closes, the timeout finishes the shutdown without it.
    m_quitWait.start(m_nQuitWaitMs);
}

void CSpreadpaneDlg::CheckShutdownDone()
{
    // Runs once for each closed window, and only the last one finds none open.
    if (std::none_of(m_closing.cbegin(), m_closing.cend(),
                     [](const CWindowRef& pWindow) { return pWindow->IsOpen(); }))
        FinishShutdown();
}

void CSpreadpaneDlg::FinishShutdown()
{
    // The wait's timeout and several queued Closed signals can each lead here; the first finishes
    // and the others return, so Finished is emitted once.
    if (m_eState == EState::Finished)
        return;
    m_eState = EState::Finished;
    m_quitWait.stop();
    qCDebug(lcSpreadpane, "Shutting down browser info objects.");
    m_closing.clear();
    m_pendingQuits.clear();
    m_browsers.clear();
    Q_EMIT Finished(0);
}

void CSpreadpaneDlg::ShowErrorLater(const QString& strError)
{
    // Never inside the browser's event.
    QMetaObject::invokeMethod(
        this,
        [this, strError] {
            // Checked again when the call runs, because a shutdown may have begun since it was
            // queued.
            if (m_eState == EState::Running)
                m_prompts.ShowError(strError);
        },
        Qt::QueuedConnection);
}

} // namespace Twinora::Spreadpane
