#pragma once

#include "browser/BrowserTypes.h"

#include <QObject>

namespace Twinora {
namespace Browser {
class IBrowserHost;
}
} // namespace Twinora

namespace Twinora::Tracelist {

class CLinkNode;
class CLinkTree;
class CLinkTreeModel;
class CTracelistDoc;
class CTracelistWatching;
class IClock;
class ILinkCommandsView;

// The rules of the link commands of the tree (Open Location, Delete Link, Delete Branch, Make
// Root) and of a drop: what the forest becomes, which link is current afterwards, which windows
// the links and the watchers are bound to, what the document learns, and when timer 0 runs.
// Every change of the forest goes through the item model, so the items follow it row by row;
// what only the view knows (selection, images, the label editor, saving) it asks through
// ILinkCommandsView.
//
// Each command but a drop stops timer 0 while it works and starts it again afterwards; no
// watcher is left holding a link that goes, and a link whose page is loading in its window is not
// deleted.
class CLinkCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CLinkCommands)

public:
    // pHost may be null (no browser reachable): Open Location then shows only links whose
    // windows are open.
    CLinkCommands(CTracelistDoc& doc, CLinkTreeModel& model, CTracelistWatching& watching,
                  Browser::IBrowserHost* pHost, const IClock& clock, ILinkCommandsView& view,
                  QObject* pParent = nullptr);
    ~CLinkCommands() override;

    // Delete Link: the children move to the link's parent (or become the last roots). The new
    // current link is the previous sibling, else the parent; for a root, its first child, else
    // the previous root. The children of a deleted root forget its window.
    // Delete Branch: the link with everything below it. The new current link is the parent, else
    // the previous sibling, else the next one.
    void DeleteLink(CLinkNode* pLink, bool bBranch);
    // Shows the link's page: in the window that recorded it, if that is still open and not busy,
    // else in a new window of the suite's browser, which its branch is then bound to.
    void OpenLocation(CLinkNode* pLink);
    // The link with its branch becomes the last root and forgets its window; a root stays.
    void MakeRoot(CLinkNode* pLink);
    // Moves a link with its branch to the end of pDrop's children, or to the end of the roots
    // when pDrop is null, as a drop does: a root moved under another link has its window
    // closed; the moved branch takes the window of its new parent, or none as a root. Timer 0
    // stays stopped afterwards. Returns whether the forest changed.
    bool MoveLink(CLinkNode* pDrag, CLinkNode* pDrop);
    // Whether a drop of pDrag on pDrop (null: empty space) would move anything.
    static bool IsUsefulDrop(const CLinkNode* pDrag, const CLinkNode* pDrop);

    // The window that answers Open Location's request (nRequest, as the browser reported it) is
    // watched, bound to the link's branch, and the link counts as visited; windows that others
    // opened meanwhile are not. Returns whether it was taken.
    bool AdoptOpenedWindow(const Browser::CWindowRef& pWindow, Browser::CCreateRequestId nRequest);
    // The forest is about to be replaced: a window still on its way is bound to nothing.
    void ForgetOpeningLink()
    {
        m_pOpeningLink = nullptr;
        m_nOpeningRequest = 0;
    }
    // The link waiting for the window Open Location asked for, or null.
    const CLinkNode* GetOpeningLink() const { return m_pOpeningLink; }

private:
    CLinkTree& Tree() const;
    void DeleteSingleLink(CLinkNode* pLink);
    void DeleteBranch(CLinkNode* pLink);
    // The children of a root about to go forget its window; a childless one lets its watcher go
    // on from nowhere.
    void UnbindDeletedRoot(CLinkNode* pLink);
    void MakeCurrent(CLinkNode* pLink);
    void NavigateLink(CLinkNode& link, const Browser::CWindowRef& pWindow);
    // Open Location showed the link: one more visit, now, saved at once with AutoLoad 1.
    void CountVisit(CLinkNode& link);

    CTracelistDoc& m_doc;
    CLinkTreeModel& m_model;
    CTracelistWatching& m_watching;
    Browser::IBrowserHost* m_pHost = nullptr;
    const IClock& m_clock;
    ILinkCommandsView& m_view;
    // The link waiting for the window Open Location asked for.
    CLinkNode* m_pOpeningLink = nullptr;
    Browser::CCreateRequestId m_nOpeningRequest = 0;
};

} // namespace Twinora::Tracelist
