#pragma once

#include "browser/BrowserTypes.h"
#include "tracelist/core/capture/ILinkView.h"
#include "tracelist/core/capture/IWatchingView.h"
#include "tracelist/core/commands/ILinkCommandsView.h"
#include "tracelist/core/document/ITracelistDocView.h"
#include "tracelist/core/forest/IClock.h"

#include <QPersistentModelIndex>
#include <QPixmap>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

namespace Twinora {
class CStringTable;
namespace Browser {
class IBrowserHost;
}
} // namespace Twinora

namespace Twinora::Tracelist {

class CAgeColours;
class CAgeImages;
class CAgePass;
class CCaptureRules;
class CLinkCommands;
class CTracelistWatching;
class CLinkNode;
class CLinkTree;
class CLinkFilterModel;
class CLinkTreeModel;
class CPropertiesDlg;
class CTracelistDoc;

// The only view of the Tracelist document: the forest as a tree, one item per link, roots in
// bold, the stored expanded states shown and kept, the current link selected. It owns the
// watchers of the browser windows (pHost may be null: then nothing is watched); the pages they
// capture come in through ILinkView, changed options through IWatchingView; the document tells
// it through ITracelistDocView when it is about to replace the forest. The link commands keep
// their rules in CLinkCommands, which asks the view for what it owns through ILinkCommandsView.
class CTracelistView final : public QTreeView,
                             public ILinkView,
                             public ITracelistDocView,
                             public IWatchingView,
                             public ILinkCommandsView
{
    Q_OBJECT

public:
    // The deepest a link may be and still be shown open. A tree view lays out open items
    // recursively, a stack frame a level, so a window's history opened tens of thousands of
    // levels deep would overflow the stack; a link deeper than this is shown through its ancestor
    // at this depth.
    static constexpr int kMaxExpandedDepth = 1000;

    CTracelistView(CTracelistDoc& doc, Browser::IBrowserHost* pHost, QWidget* pParent = nullptr);
    ~CTracelistView() override;

    // The forest's model, and the model of what the tree shows: the forest, or the links a
    // search finds. ShownIndex is a link's index in the latter (invalid when the search hides it).
    CLinkTreeModel& Model() { return *m_pModel; }
    CLinkFilterModel& Filter() { return *m_pFilter; }
    QModelIndex ShownIndex(const CLinkNode* pLink) const;

    // The tree shows only the links whose title, address or description contains the text, with
    // their ancestors, all opened; an empty text shows the forest again as it was opened.
    void SetSearchText(const QString& strText);
    CTracelistWatching& Watching() { return *m_pWatching; }

    // The first showing: timer 0 starts (the first discovery pass comes a period later; windows
    // the browser reports are watched at once anyway).
    void OnInitialUpdate();

    // The texts of the view's own dialogs (the Properties dialog), in the chosen language.
    void SetTexts(const CStringTable& texts, int nLangOffset);
    // With AutoLoad 1 the list is the per-user default file, and a visit or a rename is saved
    // there at once.
    void SetDefaultFile(bool bAutoLoad, const QString& strDefaultFile);

    // The link commands, as CLinkCommands has them: Delete Link (with bBranch, Delete Branch),
    // Open Location, Make Root.
    void DeleteLink(CLinkNode* pLink, bool bBranch);
    void OpenLocation(CLinkNode* pLink);
    void MakeRoot(CLinkNode* pLink);
    // Starts editing the selected item's label (accepted only while labels are descriptions).
    void Rename();
    // Shows the link's data; a description changed there becomes the link's. The dialog is
    // shown modally unless a test answers it (the function gets the filled dialog and returns
    // whether OK was pressed).
    void ShowProperties(CLinkNode* pLink);
    void SetPropertiesAnswer(std::function<bool(CPropertiesDlg&)> answer)
    {
        m_propertiesAnswer = std::move(answer);
    }

    // A drop's move of pDrag with its branch under pDrop (null: to the roots), as CLinkCommands
    // has it; returns whether the forest changed.
    bool MoveLink(CLinkNode* pDrag, CLinkNode* pDrop);
    bool IsDragging() const { return m_bDragging != 0; }

    // The part of an item that counts as the item for the context menu and drop highlighting:
    // its image and its label, not the indentation left of it nor the space right of it.
    QRect ItemHitRect(const QModelIndex& index) const;
    // The item at a viewport point when the point is on its image or label, else invalid.
    QModelIndex ItemOnPoint(const QPoint& pos) const;
    // The item highlighted as the target of the drag in progress.
    QModelIndex DropHighlight() const { return m_dropHighlight; }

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
    bool AdoptOpenedWindow(const Browser::CWindowRef& pWindow, Browser::CCreateRequestId nRequest) override;

    // ILinkCommandsView
    bool IsEditingLabel() const override;
    void MarkDeleting() override;
    void ShowCurrentLink(const CLinkNode* pLink) override;
    void ForgetLinks(const CLinkNode* pLink, bool bBranch) override;
    void LinkVisited(const CLinkNode* pLink) override;
    void SaveAfterVisit() override;

    int IsExpiredSeen() const;
    CAgeColours& AgeColours() { return *m_pAge; }

    // Timer 1: every open item takes the colour of its age (the expired image once its age
    // passes the expiry time). Only the rows on screen are looked at; the others are aged when
    // they come into view, and whether one of them has expired is known from the oldest.
    void UpdateAgeImages();
    // The image of an item being painted: its age as of the last pass, or of the refill.
    int ImageInView(const QModelIndex& index) const;

Q_SIGNALS:
    void SelectionChanged();
    // The user asked for the context menu over an item, now selected (mouse or menu key).
    void ContextMenuRequested(const QPoint& globalPos);

protected:
    bool event(QEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;

private:
    void SaveToDefaultFile();
    void BeginDrag(const QPoint& pos);
    void EndDrag();
    void ApplyExpandedStates();
    void ShowModel(QAbstractItemModel* pModel);
    void OnExpandedChanged(const QModelIndex& index, bool bExpanded);
    // Opens the chains of rows [nFirst, nLast] of parent that the search showed after it began.
    void OpenShownChains(const QModelIndex& parent, int nFirst, int nLast);
    // Whether the index and all its ancestors are open (the invalid root always is).
    bool IsOpenIndex(const QModelIndex& index) const;
    // The oldest last visit of the open links from an item of the shown model down (of every
    // root down for an invalid one): the item itself and, while it is open, its children so.
    LinkTime OldestOpenLastVisit(const QModelIndex& from) const;
    // Rows shown under parent (inserted or moved there) may be older than every open link.
    void NoteRowsOpened(const QModelIndex& parent, int nFirst, int nLast);

    CTracelistDoc& m_doc;
    std::unique_ptr<CLinkTreeModel> m_pModel;
    std::unique_ptr<CLinkFilterModel> m_pFilter;
    // Set while the view opens or closes items itself (a new model, a search, the depth limit):
    // those are not the user's and are not kept in the history.
    bool m_bOwnExpansion = false;
    // The view's own connections to the model it shows.
    QList<QMetaObject::Connection> m_modelConnections;
    CSystemClock m_clock;
    std::unique_ptr<CCaptureRules> m_pRules;
    std::unique_ptr<CTracelistWatching> m_pWatching;
    int m_bTooltips = 1;
    std::unique_ptr<CAgeColours> m_pAge;
    std::unique_ptr<CAgePass> m_pAgePass;
    std::unique_ptr<CAgeImages> m_pImages;
    QTimer m_ageTimer;
    std::unique_ptr<CLinkCommands> m_pCommands;
    int m_bDeleting = 0;
    bool m_bRefilling = false;
    bool m_bAutoLoad = false;
    QString m_strDefaultFile;
    const CStringTable* m_pTexts = nullptr;
    int m_nLangOffset = 0;
    std::function<bool(CPropertiesDlg&)> m_propertiesAnswer;

    // Dragging a link: where the left button went down and the item it went down on (the one a
    // drag takes), the item dragged, the item under the cursor at the last move (invalid over
    // empty space), the highlighted target, and the image that follows the cursor.
    QPoint m_pressPos;
    QPersistentModelIndex m_pressItem;
    int m_bDragging = 0;
    QPersistentModelIndex m_dragItem;
    QPersistentModelIndex m_dropItem;
    QPersistentModelIndex m_dropHighlight;
    QPixmap m_dragImage;
    QPoint m_dragPos;
};

} // namespace Twinora::Tracelist
