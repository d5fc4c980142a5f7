#pragma once

namespace Twinora::Tracelist {

class CLinkNode;

// What the link commands ask of the tree view: the view owns the items, the selection, the age
// images and the label editor, the commands own the rules. The view implements it; the commands
// hold it without owning it.
class ILinkCommandsView
{
public:
    virtual ~ILinkCommandsView() = default;

    // While a label is being edited the delete commands do nothing at all: the editor holds the
    // link.
    virtual bool IsEditingLabel() const = 0;
    // A delete or Make Root is under way; the next full update ends it.
    virtual void MarkDeleting() = 0;
    // The link became the tree's current link: its item gets the caret selection (null: nothing
    // is selected).
    virtual void ShowCurrentLink(const CLinkNode* pLink) = 0;
    // Links are about to be destroyed: pLink alone, or with bBranch everything below it too.
    // Whatever the view keeps by their address has to go before a new link can take it.
    virtual void ForgetLinks(const CLinkNode* pLink, bool bBranch) = 0;
    // Open Location showed the link: its item takes the newest colour at once, not at the next
    // ageing pass.
    virtual void LinkVisited(const CLinkNode* pLink) = 0;
    // A visit was counted and the document marked modified: with AutoLoad 1 the history is
    // saved at once.
    virtual void SaveAfterVisit() = 0;

protected:
    ILinkCommandsView() = default;
    ILinkCommandsView(const ILinkCommandsView&) = default;
    ILinkCommandsView& operator=(const ILinkCommandsView&) = default;
};

} // namespace Twinora::Tracelist
