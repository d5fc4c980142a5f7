#pragma once

#include "tracelist/core/forest/CLinkNode.h"

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Twinora::Tracelist {

// The forest of visited links, owner of every link in it. Roots are the first pages of browser
// windows; a link's children are the pages left from it in the same window, in the order they
// were recorded. Lists only ever grow at their end.
//
// Besides the operations of the history itself (attach, move, destroy, number, search) the tree
// answers the questions an item model asks (row of a link, number of rows, link at a row) without
// walking long lists in the common cases.
class CLinkTree final
{
public:
    CLinkTree() = default;
    CLinkTree(const CLinkTree&) = delete;
    CLinkTree& operator=(const CLinkTree&) = delete;
    ~CLinkTree();

    // Appends pLink as the last child of pParent, or as the last root when pParent is null, and
    // makes it the current link. Counts the attach (root count or the parent's attach count).
    CLinkNode* AddNode(std::unique_ptr<CLinkNode> pLink, CLinkNode* pParent);

    // Detaches pLink with its branch and appends it to pNewParent's children (or to the roots).
    // A root moved to the roots stays where it is. Refuses, changing nothing, a new parent that
    // is pLink itself or lies in its branch, which would cut the branch off the forest.
    bool MoveNode(CLinkNode* pLink, CLinkNode* pNewParent);

    // Destroys pLink. With its delete-children flag set the whole branch goes; otherwise its
    // children, in their order, are appended to its parent's children (or to the roots), each
    // counted as an attach and made current in turn. The current link is cleared if it died.
    void DestroyNode(CLinkNode* pLink);

    // Destroys every link. The root count stays: it counts attaches, and the next load sets it.
    void DestroyAllLinks();

    CLinkNode* GetFirstRoot() const { return m_pFirstRoot; }
    CLinkNode* GetLastRoot() const { return m_pLastRoot; }
    CLinkNode* GetCurrent() const { return m_pCurrent; }
    void SetCurrent(CLinkNode* pLink) { m_pCurrent = pLink; }
    bool IsEmpty() const { return m_pFirstRoot == nullptr; }
    // Roots ever attached (or as loaded): grows with every root attach and never shrinks.
    std::uint32_t GetRootCount() const { return m_nRootCount; }
    // The number of links in the forest now.
    std::size_t GetLinkCount() const { return m_nLinks; }

    // Numbers every link in pre-order, the roots in list order from 0, and returns the number of
    // links.
    int AssignIndex();

    // Item-model lookups; a null parent means the root list.
    int GetRow(const CLinkNode* pLink) const;
    int GetRowCount(const CLinkNode* pParent) const;
    CLinkNode* GetChild(const CLinkNode* pParent, int nRow) const;

    // The root of pLink's branch (pLink for a root, null for null).
    static CLinkNode* GetRoot(CLinkNode* pLink);
    // The link after pLink in pre-order over the whole forest (children first, then the next
    // sibling, then the next sibling of the nearest ancestor that has one), null after the last.
    // A walk without recursion: for (p = GetFirstRoot(); p; p = NextInPreOrder(p)).
    static CLinkNode* NextInPreOrder(const CLinkNode* pLink);
    // Whether pLink is pBranch or lies below it (false for a null pLink).
    static bool IsInBranch(const CLinkNode* pLink, const CLinkNode* pBranch);

    // The first link with exactly this URL (byte for byte) in pre-order through pStart's branch
    // and then the branches of the siblings after pStart; siblings before it and anything above
    // are never searched. Null when there is none or pStart is null.
    static CLinkNode* FindInBranch(QByteArrayView strURL, CLinkNode* pStart);
    static CLinkNode* FindInBranch(const QString& strURL, CLinkNode* pStart);

private:
    friend class CHistoryParser;

    // The links of one load live side by side in one allocation, and their texts borrow the
    // bytes of the file; both go when the last of those links is destroyed.
    struct SBlock
    {
        SBlock() = default;
        SBlock(const SBlock&) = delete;
        SBlock& operator=(const SBlock&) = delete;
        ~SBlock();

        std::unique_ptr<char[]> pBytes;
        CLinkNode* pNodes = nullptr; // raw storage for nCapacity nodes
        std::size_t nCapacity = 0;
        std::size_t nLive = 0; // nodes constructed and not yet destroyed
    };

    // Everything a load hands over in one step (CHistoryParser).
    void Adopt(std::unique_ptr<SBlock> pBlock, CLinkNode* pFirstRoot, CLinkNode* pLastRoot,
               std::uint32_t nRootCount, std::size_t nLinks);

    void Append(CLinkNode* pLink, CLinkNode* pParent);
    void Unlink(CLinkNode* pLink);
    void DestroyDescendants(CLinkNode* pLink);
    void Free(CLinkNode* pLink);

    void EnsureRows(const CLinkNode* pParent) const;
    CLinkNode* FirstOf(const CLinkNode* pParent) const
    {
        return pParent != nullptr ? pParent->m_pFirstChild : m_pFirstRoot;
    }
    CLinkNode* LastOf(const CLinkNode* pParent) const
    {
        return pParent != nullptr ? pParent->m_pLastChild : m_pLastRoot;
    }
    bool& RowsValid(const CLinkNode* pParent) const
    {
        return pParent != nullptr ? pParent->m_bChildRowsValid : m_bRootRowsValid;
    }

    CLinkNode* m_pCurrent = nullptr;
    CLinkNode* m_pFirstRoot = nullptr;
    CLinkNode* m_pLastRoot = nullptr;
    std::uint32_t m_nRootCount = 0;
    std::size_t m_nLinks = 0;
    mutable bool m_bRootRowsValid = true;
    // The links GetChild returned last, one for each of the last few lists it was asked about,
    // so that walking lists row by row is not quadratic even when a view interleaves them.
    void ForgetCursors() const { m_cursors.fill(nullptr); }
    mutable std::array<const CLinkNode*, 16> m_cursors{};
    mutable std::size_t m_nNextCursor = 0;
    std::vector<std::unique_ptr<SBlock>> m_blocks;
};

} // namespace Twinora::Tracelist
