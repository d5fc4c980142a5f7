#pragma once

#include "BrowserTypes.h"
#include "IClock.h"
#include "ILinkView.h"
#include "ITracelistDocView.h"
#include "IWatchingView.h"

#include <QTimer>
#include <QTreeView>

#include <memory>

namespace Twinora {

namespace Browser {
class IBrowserHost;
}

class CAgeColours;
class CAgeImages;
class CAgePass;
class CCaptureRules;
class CTracelistWatching;
class CLinkNode;
class CLinkTree;
class CLinkTreeModel;
class CTracelistDoc;

// The only view of the Tracelist document: the forest as a tree, one item per link, roots in
// bold, the stored expanded states shown and kept, the current link selected. It owns the
// watchers of the browser windows (pHost may be null: then nothing is watched); the pages they
// capture come in through ILinkView, changed options through IWatchingView; the document tells
// it through ITracelistDocView when it is about to replace the forest.
class CTracelistView final : public QTreeView,
                             public ILinkView,
                             public ITracelistDocView,
                             public IWatchingView
{
    Q_OBJECT

public:
    CTracelistView(CTracelistDoc& doc, Browser::IBrowserHost* pHost, QWidget* pParent = nullptr);
    ~CTracelistView() override;

    CLinkTreeModel& Model() { return *m_pModel; }
    CTracelistWatching& Watching() { return *m_pWatching; }

    // The first showing: timer 0 starts (the first discovery pass comes a period later; windows
    // the browser reports are watched at once anyway).
    void OnInitialUpdate();

    // The link commands the tree carries out itself; no watcher is left holding a link that goes.
    void DeleteLink(CLinkNode* pLink, bool bBranch);
    // Shows the link's page: in the window that recorded it, if that is still open and not busy,
    // else in a new window of the suite's browser, which its branch is then bound to.
    void OpenLocation(CLinkNode* pLink);
    void MakeRoot(CLinkNode* pLink);
    CLinkTree& Tree() const;

    // The link of the item with the caret selection, or null.
    CLinkNode* GetSelectedLink() const;
    void SelectLink(const CLinkNode* pLink);

    // Around a replacement of the whole forest (new, open, delete all): the items go first,
    // the links after; OnUpdate shows the new forest with its expanded states and current link.
    void BeginRefill();
    void OnUpdate();

    // ILinkView
    void BeginInsertItem(CLinkNode* pParent) override;
    void EndInsertItem(CLinkNode* pLink) override;
    void SelectItem(CLinkNode* pLink) override;
    void SetDocumentModified() override;

    // ITracelistDocView
    void SetDeleting(int bDeleting) override;
    void SetExpiredSeen(int bExpiredSeen) override;
    void ResetWatchers() override;

    // IWatchingView: at the end of every tick of timer 0.
    void ReloadChangedOptions() override;

    int IsExpiredSeen() const;
    CAgeColours& AgeColours() { return *m_pAge; }

    // Timer 1: every item in sight takes the colour of its age (the expired image once its age
    // passes the expiry time). Only the visible items are looked at.
    void UpdateAgeImages();

Q_SIGNALS:
    void SelectionChanged();

private:
    void ApplyExpandedStates();
    void NavigateLink(CLinkNode& link, const Browser::CWindowRef& pWindow);
    void OnExpandedChanged(const QModelIndex& index, bool bExpanded);

    CTracelistDoc& m_doc;
    std::unique_ptr<CLinkTreeModel> m_pModel;
    CSystemClock m_clock;
    std::unique_ptr<CCaptureRules> m_pRules;
    std::unique_ptr<CTracelistWatching> m_pWatching;
    int m_bTooltips = 1;
    std::unique_ptr<CAgeColours> m_pAge;
    std::unique_ptr<CAgePass> m_pAgePass;
    std::unique_ptr<CAgeImages> m_pImages;
    QTimer m_ageTimer;
    Browser::IBrowserHost* m_pHost = nullptr;
    // The link waiting for the window Open Location asked for.
    CLinkNode* m_pOpeningLink = nullptr;
    int m_bDeleting = 0;
    bool m_bRefilling = false;
};

} // namespace Twinora
