#pragma once

namespace Twinora::Tracelist {

class CLinkNode;

// What the capture rules need of whatever shows the forest: the tree view implements it over
// its item model, the headless recorder with next to nothing. Every call comes from the rules
// on the thread that owns the forest.
class ILinkView
{
public:
    virtual ~ILinkView() = default;

    // A link is about to become the last child of pParent (the last root when pParent is null);
    // an item model calls beginInsertRows here, with the row the parent's child count gives.
    virtual void BeginInsertItem(CLinkNode* pParent) = 0;
    // The link is in the forest now: its item gets its label, its tool tip, bold when a root.
    virtual void EndInsertItem(CLinkNode* pLink) = 0;
    // Duplicate folding went back to an existing link: its item gets the caret selection.
    virtual void SelectItem(CLinkNode* pLink) = 0;
    // The forest changed in a way the history file should get to know.
    virtual void SetDocumentModified() = 0;

protected:
    ILinkView() = default;
    ILinkView(const ILinkView&) = default;
    ILinkView& operator=(const ILinkView&) = default;
};

} // namespace Twinora::Tracelist
