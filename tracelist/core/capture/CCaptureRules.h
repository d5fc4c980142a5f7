#pragma once

#include "browser/CWindowHandle.h"
#include "common/SettingsKeys.h"

#include <QString>

#include <vector>

namespace Twinora {
class CSettingsStore;
} // namespace Twinora

namespace Twinora::Tracelist {

class CLinkNode;
class CLinkTree;
class IClock;
class ILinkView;

// What the rules keep for one watched browser window between its events: the link of the page
// it showed last, which becomes the parent of the next page recorded (null: the next page starts
// a new root), and whether the next before-navigate is to record nothing (set by Open Location
// just before it navigates the window itself).
struct SWatcherState
{
    CLinkNode* m_pCurrentNode = nullptr;
    int m_bSkipCapture = 0;
};

// One URL prefix of the user's filter list.
struct SFilter
{
    QString m_strPrefix;
    int m_bActive = 0;
};

// The rules that turn the pages shown in watched browser windows into links: which event records
// which page under which parent, which pages are never recorded, how a return to a page already
// in the branch is folded into its link, and what a new link holds.
//
// The rules know nothing of the browser layer or of widgets. The caller reads the window (its
// location URL and name, whether the event is about the top frame, the window's handle) and
// passes what it read; the items of the tree are inserted through ILinkView. So the tree view
// and the headless recorder run the very same rules.
class CCaptureRules final
{
public:
    CCaptureRules(CLinkTree& tree, ILinkView& view, const IClock& clock);
    CCaptureRules(const CCaptureRules&) = delete;
    CCaptureRules& operator=(const CCaptureRules&) = delete;

    // The settings the rules use, as the tree view reads them when it is created.
    void LoadSettings(const CSettingsStore& store);
    // What another program may have changed: the filters (read again and parsed).
    void ReloadFilters(const CSettingsStore& store);

    void SetCheckDuplicates(int bCheckDuplicates) { m_bCheckDuplicates = bCheckDuplicates; }
    void SetPageDesc(int nPageDesc) { m_nPageDesc = nPageDesc; }
    void SetFastTracking(int bFastTracking) { m_bFastTracking = bFastTracking; }
    // Takes both lists and parses them.
    void SetFilters(const QString& strFilters, const QString& strFiltersActive);
    int GetCheckDuplicates() const { return m_bCheckDuplicates; }
    int GetPageDesc() const { return m_nPageDesc; }
    int GetFastTracking() const { return m_bFastTracking; }
    const std::vector<SFilter>& GetFilters() const { return m_pFilters; }
    int GetFilterCount() const { return m_nFilters; }

    // Rebuilds the filter list from the two comma-separated lists, pairing them by position.
    // Prefixes and flags are trimmed; an empty prefix is dropped with its flag; a prefix is
    // active only when its flag is exactly "1", and a prefix without a flag is inactive.
    void ParseFilters();

    // Nonzero when a page must not be recorded under a parent with strParentURL ("" for none):
    // it is the parent's page again (also with or without a trailing "/"), or an active filter
    // prefix begins it. Exact and case-sensitive.
    int IsExcluded(const QString& strURL, const QString& strParentURL) const;

    // The page a new window shows before it goes anywhere: no address (about:blank) or one of
    // the browser's new-tab pages. A window showing one has no page of its own yet, so it is
    // recorded by no trigger, and a window that leaves it starts its branch with the page it
    // goes to.
    static bool IsBlankPage(const QString& strURL);

    // A new link for a page, with its tree item, as the last child of pParent (a root when
    // pParent is null or not in this forest); it becomes the tree's current link and the
    // document is marked modified. Null, and nothing added, when the URL is the parent's.
    // The fourth and fifth texts are not kept; strExtra3 is.
    CLinkNode* AddLink(const QString& strURL, const QString& strTitle, CLinkNode* pParent,
                       const QString& strExtra1, const QString& strExtra2, const QString& strExtra3);
    // The same link without a tree item and without marking the document modified: for the
    // pages captured while Tracelist closes. No same-URL test of its own.
    CLinkNode* AddLinkNoItem(const QString& strURL, const QString& strTitle, CLinkNode* pParent,
                             const QString& strExtra1, const QString& strExtra2, const QString& strExtra3);

    // The triggers. URL and name are the window's location URL and name as it reports them at
    // the time of the event.
    //
    // Before-navigate: the window still shows the page being left, which is recorded under the
    // window's current link, unless the event is about a frame inside the page or the skip flag
    // is set. The flag is clear afterwards in every case. spFrameBrowser is the window the event
    // came from, kept on the new link.
    void OnBeforeNavigate(SWatcherState& state, bool bTopFrame, const QString& strURL, const QString& strName,
                          const CWindowHandle& spFrameBrowser);
    // Document-complete of the top frame clears a pending skip flag when fast tracking is on;
    // the setting is read afresh at every event. Never records anything.
    void OnDocumentComplete(SWatcherState& state, bool bTopFrame);
    // The window quits: the page it shows is recorded like a page left.
    void OnQuit(SWatcherState& state, const QString& strURL, const QString& strName,
                const CWindowHandle& spBrowser);
    // A discovery pass attached a watcher to the window: with fast tracking on and the window
    // idle, the page it shows starts a new root, which becomes the window's current link.
    // Returns that link, or null when nothing was recorded.
    CLinkNode* OnDiscovered(SWatcherState& state, bool bBusy, const QString& strURL, const QString& strName,
                            const CWindowHandle& spBrowser);
    // Tracelist closes: the page of a window that is not busy is added without a tree item under
    // the window's current link; an empty URL or name records nothing. Called for every watcher
    // not marked closed, in list order.
    void OnClosing(SWatcherState& state, bool bBusy, const QString& strURL, const QString& strName);

    // The shared step of before-navigate and quit: duplicate folding within the window's own
    // branch, then the new link.
    void RecordPage(SWatcherState& state, const QString& strURL, const QString& strName,
                    const CWindowHandle& spBrowser);

private:
    CLinkNode* NewLink(const QString& strURL, const QString& strTitle, CLinkNode* pParent,
                       const QString& strExtra3, bool bWithItem);
    CLinkNode* ParentInTree(CLinkNode* pParent) const;

    CLinkTree& m_tree;
    ILinkView& m_view;
    const IClock& m_clock;

    // Until LoadSettings: the defaults the tree view reads with.
    int m_bCheckDuplicates = Keys::Tracelist::CheckDuplicates.m_nDefault;
    int m_nPageDesc = Keys::Tracelist::PageDesc.m_nDefault;
    int m_bFastTracking = Keys::Tracelist::FastTracking.m_nDefault;
    QString m_strFilters = QString::fromLatin1(Keys::Tracelist::Filters.m_szDefault);
    QString m_strFiltersActive = QString::fromLatin1(Keys::Tracelist::FiltersActive.m_szDefault);
    std::vector<SFilter> m_pFilters;
    int m_nFilters = 0;
};

} // namespace Twinora::Tracelist
