#pragma once

#include "tracelist/core/forest/CLinkInfo.h"

#include <cstddef>
#include <cstdint>

namespace Twinora::Tracelist {

// A link in the forest: the page record plus its place in the tree. Nodes are made with
// std::make_unique and handed to CLinkTree::AddNode, which owns them from then on; they die only
// through CLinkTree::DestroyNode or with the whole forest.
class CLinkNode final : public CLinkInfo
{
public:
    explicit CLinkNode(LinkTime tNow = CurrentLinkTime()) : CLinkInfo(tNow) {}
    ~CLinkNode() = default;

    // Links made one by one are placed side by side in slabs of their own rather than among
    // everything else on the heap: a save walks every link in pre-order, and links scattered
    // between their texts and the strings they were made from cost a cache miss each.
    static void* operator new(std::size_t nSize);
    static void operator delete(void* p) noexcept;
    // The history reader makes its links in place, in one array.
    static void* operator new(std::size_t, void* p) noexcept { return p; }
    static void operator delete(void*, void*) noexcept {}

    CLinkTree* GetTree() const { return m_pTree; }
    CLinkNode* GetParent() const { return m_pParent; }
    CLinkNode* GetFirstChild() const { return m_pFirstChild; }
    CLinkNode* GetLastChild() const { return m_pLastChild; }

    // A new reference to the window that showed the page (empty when none is known).
    CWindowHandle GetBrowser() const
    {
        return GetOwned() != nullptr ? GetOwned()->spBrowser : CWindowHandle();
    }
    void SetBrowser(CWindowHandle spBrowser);

    bool GetDeleteChildren() const { return m_bDeleteChildren; }
    void SetDeleteChildren(bool bDeleteChildren) { m_bDeleteChildren = bDeleteChildren; }
    bool IsExpanded() const { return m_bExpanded; }
    void SetExpanded(bool bExpanded) { m_bExpanded = bExpanded; }

    // How many children were ever attached here: it grows with every attach and never shrinks,
    // so it is not the number of children there are now (CLinkTree::GetRowCount is).
    std::uint32_t GetAttachCount() const { return m_nChildCount; }

    // Gives this link the number nNext and the links of its branch the following ones, in
    // pre-order, and returns the number after the last one used. The numbers are meant for
    // writing a file; a later change to the forest makes them stale.
    int AssignIndex(int nNext);
    int GetIndex() const { return m_nIndex; }

private:
    friend class CLinkTree;
    friend class CHistoryParser;
    friend class CHistoryWriterStream;

    // For the history reader, which sets every field from the file itself.
    struct SUnset
    {
    };
    explicit CLinkNode(SUnset) {}

    CLinkTree* m_pTree = nullptr;
    CLinkNode* m_pParent = nullptr;
    CLinkNode* m_pFirstChild = nullptr;
    // The end of the child list, so that appending does not walk it.
    CLinkNode* m_pLastChild = nullptr;
    // m_spBrowser, the window that showed the page, lives in CLinkInfo::SOwned: loaded links,
    // the most by far, have none.
    int m_nIndex = 0;
    std::uint32_t m_nChildCount = 0;
    // The position in the sibling list; trusted only while the list owner says its rows are
    // valid (CLinkTree renumbers a list lazily after a link left its middle).
    mutable int m_nRow = 0;
    bool m_bDeleteChildren = false;
    bool m_bExpanded = true;
    mutable bool m_bChildRowsValid = true;
    // Lives in the storage of one load (CLinkTree::SBlock) rather than on its own.
    bool m_bInBlock = false;
};

} // namespace Twinora::Tracelist
