#pragma once

#include "browser/BrowserTypes.h"
#include "spreadpane/core/CDisplayLayout.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

namespace Twinora::Browser {
class IBrowserHost;
}

namespace Twinora::Spreadpane {

class CBInfo;
class CDlgCallback;
class CInfo;
class ISpreadpanePrompts;

// Section Spreadpane, read once at start.
struct CSpreadpaneSettings
{
    int m_nInitialBrowsers = 2;
    int m_nOverlap = 30;
    int m_nCloseOption = 2;
    int m_nScrollStyle = 0;
    bool m_bShowCloseWarning = true;
    bool m_bPlaceWindows = true;
    bool m_bCacheSlaves = true;
    bool m_bBringForthOnDocComplete = true;
    bool m_bBringForthOnNavigate = false;
    bool m_bLockResize = true;
    int m_nFDCDelay = 2000;

    static CSpreadpaneSettings Read();
    // At most this many windows; a stored number below 1 gives one window.
    static constexpr int kMaxBrowsers = 32;
};

// The program without its prompts' widgets: it owns the browser windows (window 0 the master,
// with its address bar; the followers without), places them across the displays, carries every
// navigation out in all of them, chains their scrolling over one page, and decides what closing a
// window does. It has no window of its own.
class CSpreadpaneDlg final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSpreadpaneDlg)

public:
    CSpreadpaneDlg(Browser::IBrowserHost& host, ISpreadpanePrompts& prompts, QObject* pParent = nullptr);
    ~CSpreadpaneDlg() override;

    // Reads the settings (or takes the ones given), lays the displays out and opens the windows.
    void OnInitDialog(const QList<CDisplayInfo>& displays);
    void OnInitDialog(const QList<CDisplayInfo>& displays, const CSpreadpaneSettings& settings);
    // A change of displays or of docks: the windows move to their new corners, keeping their size.
    void OnDisplaysChanged(const QList<CDisplayInfo>& displays);

    // The user ended the program some other way (a signal, a logout): no prompt is shown.
    void EndUnattended();

    // A second start of the program: the windows come to the front, the master last, so that it
    // ends up in front of them.
    void BringAllToFront();

    // The sinks' reports (through CDlgCallback).
    void OnBeforeNavigate(CBInfo& info, const Browser::CBeforeNavigate& event);
    void OnDocumentComplete(CBInfo& info, const Browser::CFrame& frame);
    void OnDocumentScroll(CInfo& info, const Browser::CScrollMetrics& metrics);
    void StartCompletionTimer(CBInfo& info, const Browser::CFrame& frame);
    void OnQuit(CBInfo& info);
    void OnMetricsChanged(CBInfo& info, int nFrame);
    void OnCommandFailed(CBInfo& info, const QString& strCommand, const QString& strError);

    // Every window's page has completed (also when there is no window).
    bool AllDocumentsComplete() const;
    // Takes every window's visible height and scrolls the windows into the chain.
    void MeasureSegments();
    void PropogateScroll(CInfo& source, const Browser::CScrollMetrics& metrics);

    // The live windows, numbered from 0 without gaps.
    int BrowserCount() const { return int(m_browsers.size()); }
    CBInfo* BrowserInfo(int nIndex) const;
    const CDisplayLayout& Layout() const { return m_layout; }
    const CSpreadpaneSettings& Settings() const { return m_settings; }
    int LanguageOffset() const { return m_nLangOffset; }
    bool IsMeasured() const { return m_bMeasured; }
    bool IsRunning() const { return m_eState == EState::Running; }
    // How long the shut-down waits for the windows to close.
    void SetQuitWait(int nMs) { m_nQuitWaitMs = nMs; }

    static constexpr qint64 kRecordBytes = 64LL * 1024 * 1024;

Q_SIGNALS:
    // Every window asked for has opened (or failed): the windows are placed and on their way home.
    void BrowsersCreated();
    // The chain of the current page is measured and aligned.
    void Measured();
    // The program has ended: its windows have closed (or the wait ran out), its settings are saved.
    void Finished(int nExitCode);

private:
    enum class EState
    {
        Idle,
        Starting,
        Running,
        ShuttingDown,
        Finished,
    };

    void CreateBrowsers();
    void OnWindowOpened(const Browser::CWindowRef& pWindow, Browser::CCreateRequestId nRequest);
    void OnCreateFailed(const QString& strError, Browser::CCreateRequestId nRequest);
    void FinishCreation();
    void PlaceWindows(bool bResize);
    void CheckPlacement();
    void Renumber();

    void StartCycle(const Browser::CNavigateRequest& request, bool bServed);
    void NavigateBrowsers(int nFirst, int nLast);
    void NavigationFailed(CBInfo& info, const QString& strError);
    void EndCycleIfComplete();
    void TryMeasure();
    int HistoryDelta(const QString& strUrl) const;
    void OnCompletionTimer(CBInfo& info);

    // The documents that form one chain: the pages, or frame f of each window that has it.
    QList<CInfo*> Peers(const CInfo& source) const;
    void ComputeOffsets(const QList<CInfo*>& peers);
    void RecomputeOffsets();

    void ProcessQuits();
    void OnBrowserQuit(const QString& strWindowId);
    void EndDialog();
    void Shutdown(bool bAttended);
    void CheckShutdownDone();
    void FinishShutdown();
    void ShowErrorLater(const QString& strError);

    Browser::IBrowserHost& m_host;
    ISpreadpanePrompts& m_prompts;
    std::unique_ptr<CDlgCallback> m_pCallback;
    std::vector<std::unique_ptr<CBInfo>> m_browsers;
    // The windows asked for and not yet opened.
    QHash<Browser::CCreateRequestId, CBInfo*> m_creating;
    QStringList m_createErrors;
    CSpreadpaneSettings m_settings;
    int m_nLanguage = 1033;
    int m_nLangOffset = 0;
    CDisplayLayout m_layout;
    EState m_eState = EState::Idle;

    // The navigation being distributed.
    Browser::CNavigateRequest m_navigation;
    bool m_bHistoryStep = false;
    int m_nHistoryDelta = 0;
    // A history step the browser took by itself in this window: the others follow it.
    CBInfo* m_pHistorySource = nullptr;
    // The followers load the master's page from its record once it has completed.
    bool m_bServedCycle = false;
    bool m_bFollowersStarted = false;
    bool m_bFirstDocComplete = true;
    bool m_bMeasured = false;
    bool m_bMeasurePending = false;
    bool m_bCycleErrorShown = false;
    QTimer m_measureTimer;
    // The pages of the windows' common history, as the master completed them.
    QStringList m_history;
    int m_nHistoryIndex = -1;

    QStringList m_pendingQuits;
    bool m_bInQuit = false;
    int m_nPlacementChecks = 0;
    int m_nQuitWaitMs = 3000;
    QTimer m_quitWait;
    QList<Browser::CWindowRef> m_closing;
};

} // namespace Twinora::Spreadpane
