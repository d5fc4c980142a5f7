#pragma once

#include "browser/BrowserTypes.h"

#include <QString>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace Twinora::Spreadpane {

class CBInfo;
class CFInfo;
class CIEEventSink;
class CInfo;
class CSinkCallback;

// The positions of a document in the chain of windows.
enum ePosType
{
    kPosHeight = 0,    // its visible height in this window
    kPosOffset = 1,    // the heights of the same document in the windows before this one
    kPosRemaining = 2, // the heights of the same document in this window and those after it
};

// Passes the user's scrolls of one document on to the controller. The program's own scrolls
// are marked by the browser layer and never passed on, so no scroll of the user's is lost when a
// target equals the position a document already has.
class CScrollSink final
{
public:
    explicit CScrollSink(CInfo& info) : m_pInfo(&info) {}

    // None until the cycle is measured: scrolls before it would use another page's heights.
    void SetTarget(CSinkCallback* pTarget) { m_pTarget = pTarget; }
    CSinkCallback* Target() const { return m_pTarget; }
    void SetHooked(bool bHooked) { m_bHooked = bHooked; }
    bool IsHooked() const { return m_bHooked; }

    void OnScrolled(const Browser::CScrollMetrics& metrics, bool bOwn);

private:
    CInfo* m_pInfo = nullptr;
    CSinkCallback* m_pTarget = nullptr;
    bool m_bHooked = false;
};

// A document a window shows: its page (CBInfo) or one of the page's frames (CFInfo).
class CInfo
{
public:
    virtual ~CInfo();
    CInfo(const CInfo&) = delete;
    CInfo& operator=(const CInfo&) = delete;

    // -1 (and a debug line) for a type that is not an ePosType.
    int GetPosition(int nPosType) const;
    void SetPosition(int nValue, int nPosType);

    // Whether the document's scrolls are reported; false when there is no document.
    bool HookScroll();
    bool UnhookScroll();
    void SetScrollTarget(CSinkCallback* pTarget) { m_pScrollSink->SetTarget(pTarget); }
    CScrollSink& ScrollSink() { return *m_pScrollSink; }

    // The document has loaded: its height so far is its scrollHeight (the measurement takes
    // the visible height later).
    void AttachDocument(const Browser::CScrollMetrics& metrics);
    void DetachDocument();
    bool HasDocument() const { return m_bDocument; }

    // The window this document is in, and its name there (CFrame::kTopDocument for a page).
    virtual CBInfo& Owner() = 0;
    virtual int FrameIndex() const = 0;

    int m_nIndex = 0; // browser number for a CBInfo, frame number for a CFInfo
    int m_nType = 0;  // 0 CBInfo, 1 CFInfo

protected:
    CInfo(int nIndex, int nType);

private:
    bool m_bDocument = false;
    std::array<int, 3> m_positions{};
    std::unique_ptr<CScrollSink> m_pScrollSink;
};

// One frame of a window's page, by its index in the top document's window.frames.
class CFInfo final : public CInfo
{
public:
    CFInfo(CBInfo& parent, int nIndex) : CInfo(nIndex, 1), m_pParent(&parent) {}

    CBInfo& Owner() override { return *m_pParent; }
    int FrameIndex() const override { return m_nIndex; }

    CBInfo* m_pParent = nullptr;
};

// One browser window of the program: the window, its sink, its page and the page's frames,
// and the state of the navigation cycle in it.
class CBInfo final : public CInfo
{
public:
    explicit CBInfo(int nIndex);
    ~CBInfo() override;

    CBInfo& Owner() override { return *this; }
    int FrameIndex() const override { return Browser::CFrame::kTopDocument; }

    void SetBrowser(Browser::CWindowRef pBrowser);
    const Browser::CWindowRef& Browser() const { return m_pBrowser; }
    QString WindowId() const;

    // Replaces the sink (disconnecting the old one).
    void SetIESink(std::unique_ptr<CIEEventSink> pSink);
    CIEEventSink* Sink() const { return m_pSink.get(); }
    // Connects the sink to the window's events, and disconnects it.
    void Advise();
    void Unadvise();
    bool IsAdvised() const { return m_bAdvised; }

    // Forgets the page and its frames; a completion timer started for it no longer counts.
    void ResetDocument();
    void RebuildFrames(int n);
    CFInfo* GetFrame(int nFrame) const;
    int FrameCount() const { return int(m_frames.size()); }
    void UnhookFrames();

    // The page and its frames have completed; cleared before each navigation.
    bool m_bDocComplete = true;
    // Further navigations of this window are intercepted and redistributed.
    bool m_bIntercept = false;
    // The frame remembered while the completion timer runs, and the navigation it ran for.
    QString m_strPendingDisp;
    quint64 m_nPendingNavigation = 0;
    QTimer m_completionTimer;
    // Counts the navigations given to this window, so a timer of an earlier one is known.
    quint64 m_nNavigation = 0;
    // Whether the window is served from the master's record.
    bool m_bServed = false;
    // How much wider than the master this window must be outside for its page to be as wide as
    // the master's (another frame); learnt once both pages have told their width at equal
    // outer widths.
    std::optional<int> m_nWidthAllowance;

private:
    Browser::CWindowRef m_pBrowser;
    std::unique_ptr<CIEEventSink> m_pSink;
    std::vector<std::unique_ptr<CFInfo>> m_frames;
    bool m_bAdvised = false;
};

} // namespace Twinora::Spreadpane
