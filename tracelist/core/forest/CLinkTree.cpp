#include "tracelist/core/forest/CLinkTree.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>

namespace Twinora::Tracelist {

namespace {

// Attach counts stop at their largest value instead of wrapping: a root count that wrapped to
// 0 would make the next save read back as an empty history.
void CountAttach(std::uint32_t& nCount)
{
    if (nCount != UINT32_MAX)
        ++nCount;
}

} // namespace

CLinkTree::SBlock::~SBlock()
{
    // Every node was destroyed by the tree, or by the reader when it refused a file.
    Q_ASSERT(nLive == 0);
    ::operator delete(pNodes);
}

CLinkTree::~CLinkTree()
{
    DestroyAllLinks();
}

CLinkNode* CLinkTree::AddNode(std::unique_ptr<CLinkNode> pLink, CLinkNode* pParent)
{
    Q_ASSERT(pLink != nullptr && pLink->m_pTree == nullptr && pLink->GetNext() == nullptr);
    Q_ASSERT(pParent == nullptr || pParent->m_pTree == this);
    CLinkNode* pAdded = pLink.release();
    Append(pAdded, pParent);
    ++m_nLinks;
    return pAdded;
}

bool CLinkTree::MoveNode(CLinkNode* pLink, CLinkNode* pNewParent)
{
    Q_ASSERT(pLink != nullptr && pLink->m_pTree == this);
    if (pNewParent == nullptr && pLink->m_pParent == nullptr)
        return true;
    if (pNewParent != nullptr && IsInBranch(pNewParent, pLink))
        return false;
    Unlink(pLink);
    Append(pLink, pNewParent);
    return true;
}

void CLinkTree::DestroyNode(CLinkNode* pLink)
{
    Q_ASSERT(pLink != nullptr && pLink->m_pTree == this);
    if (pLink->m_bDeleteChildren) {
        DestroyDescendants(pLink);
    } else {
        CLinkNode* pChild = pLink->m_pFirstChild;
        pLink->m_pFirstChild = nullptr;
        pLink->m_pLastChild = nullptr;
        while (pChild != nullptr) {
            CLinkNode* pNext = pChild->GetNext();
            pChild->SetNext(nullptr);
            pChild->SetPrev(nullptr);
            pChild->m_pParent = nullptr;
            // After every existing sibling, the dying link included, not in its place.
            Append(pChild, pLink->m_pParent);
            pChild = pNext;
        }
    }
    if (m_pCurrent == pLink)
        m_pCurrent = nullptr;
    Unlink(pLink);
    Free(pLink);
}

void CLinkTree::DestroyAllLinks()
{
    CLinkNode* pRoot = m_pFirstRoot;
    while (pRoot != nullptr) {
        CLinkNode* pNext = pRoot->GetNext();
        pRoot->m_bDeleteChildren = true;
        DestroyNode(pRoot);
        pRoot = pNext;
    }
    Q_ASSERT(m_nLinks == 0 && m_blocks.empty());
    m_pCurrent = nullptr;
    m_pFirstRoot = nullptr;
    m_pLastRoot = nullptr;
    m_bRootRowsValid = true;
    ForgetCursors();
}

int CLinkTree::AssignIndex()
{
    int nNext = 0;
    for (CLinkNode* pRoot = m_pFirstRoot; pRoot != nullptr; pRoot = pRoot->GetNext())
        nNext = pRoot->AssignIndex(nNext);
    return nNext;
}

int CLinkTree::GetRow(const CLinkNode* pLink) const
{
    Q_ASSERT(pLink != nullptr && pLink->m_pTree == this);
    EnsureRows(pLink->m_pParent);
    return pLink->m_nRow;
}

int CLinkTree::GetRowCount(const CLinkNode* pParent) const
{
    const CLinkNode* pLast = LastOf(pParent);
    return pLast != nullptr ? GetRow(pLast) + 1 : 0;
}

CLinkNode* CLinkTree::GetChild(const CLinkNode* pParent, int nRow) const
{
    const int nRows = GetRowCount(pParent);
    if (nRow < 0 || nRow >= nRows)
        return nullptr;
    // Start from whichever known position is closest: the head, the tail, or a link returned
    // lately from the same list. A view walks several lists at once (a parent's rows, then a
    // child's, then the parent's again), so there is a cursor for each of the last few lists.
    const CLinkNode* pFrom = FirstOf(pParent);
    int nFrom = 0;
    if (nRows - 1 - nRow < nRow) {
        pFrom = LastOf(pParent);
        nFrom = nRows - 1;
    }
    const CLinkNode** ppSlot = nullptr;
    for (const CLinkNode*& pCursor : m_cursors) {
        if (pCursor == nullptr || pCursor->m_pParent != pParent)
            continue;
        ppSlot = &pCursor;
        if (std::abs(pCursor->m_nRow - nRow) < std::abs(nFrom - nRow)) {
            pFrom = pCursor;
            nFrom = pCursor->m_nRow;
        }
        break;
    }
    for (; nFrom < nRow; ++nFrom)
        pFrom = pFrom->GetNext();
    for (; nFrom > nRow; --nFrom)
        pFrom = pFrom->GetPrev();
    if (ppSlot == nullptr) {
        ppSlot = &m_cursors[m_nNextCursor];
        m_nNextCursor = (m_nNextCursor + 1) % m_cursors.size();
    }
    *ppSlot = pFrom;
    return const_cast<CLinkNode*>(pFrom);
}

CLinkNode* CLinkTree::NextInPreOrder(const CLinkNode* pLink)
{
    if (pLink == nullptr)
        return nullptr;
    if (pLink->m_pFirstChild != nullptr)
        return pLink->m_pFirstChild;
    while (pLink != nullptr && pLink->GetNext() == nullptr)
        pLink = pLink->m_pParent;
    return pLink != nullptr ? pLink->GetNext() : nullptr;
}

CLinkNode* CLinkTree::GetRoot(CLinkNode* pLink)
{
    if (pLink == nullptr)
        return nullptr;
    while (pLink->m_pParent != nullptr)
        pLink = pLink->m_pParent;
    return pLink;
}

CLinkNode* CLinkTree::FindInBranch(QByteArrayView strURL, CLinkNode* pStart)
{
    if (pStart == nullptr)
        return nullptr;
    // Pre-order through pStart's branch and the branches of its later siblings, never rising
    // above pStart's level. Walked, not recursed, for the deep chains of long-lived windows.
    const CLinkNode* pLevel = pStart->m_pParent;
    CLinkNode* pLink = pStart;
    for (;;) {
        if (pLink->GetURLBytes() == strURL)
            return pLink;
        if (pLink->m_pFirstChild != nullptr) {
            pLink = pLink->m_pFirstChild;
            continue;
        }
        while (pLink->GetNext() == nullptr) {
            if (pLink->m_pParent == pLevel)
                return nullptr;
            pLink = pLink->m_pParent;
        }
        pLink = pLink->GetNext();
    }
}

CLinkNode* CLinkTree::FindInBranch(const QString& strURL, CLinkNode* pStart)
{
    const QByteArray strBytes = strURL.toUtf8();
    return FindInBranch(QByteArrayView(strBytes), pStart);
}

void CLinkTree::Adopt(std::unique_ptr<SBlock> pBlock, CLinkNode* pFirstRoot, CLinkNode* pLastRoot,
                      std::uint32_t nRootCount, std::size_t nLinks)
{
    DestroyAllLinks();
    m_nRootCount = nRootCount;
    m_pFirstRoot = pFirstRoot;
    m_pLastRoot = pLastRoot;
    m_nLinks = nLinks;
    if (pBlock != nullptr && pBlock->nLive != 0)
        m_blocks.push_back(std::move(pBlock));
}

void CLinkTree::Append(CLinkNode* pLink, CLinkNode* pParent)
{
    CLinkNode*& pHead = pParent != nullptr ? pParent->m_pFirstChild : m_pFirstRoot;
    CLinkNode*& pTail = pParent != nullptr ? pParent->m_pLastChild : m_pLastRoot;
    if (pTail == nullptr) {
        pHead = pLink;
        pLink->SetPrev(nullptr);
        pLink->m_nRow = 0;
        RowsValid(pParent) = true;
    } else {
        pTail->SetNext(pLink);
        pLink->SetPrev(pTail);
        // Only meaningful while the list's rows are valid; otherwise the next lookup renumbers.
        pLink->m_nRow = pTail->m_nRow + 1;
    }
    pTail = pLink;
    pLink->m_pParent = pParent;
    pLink->m_pTree = this;
    CountAttach(pParent != nullptr ? pParent->m_nChildCount : m_nRootCount);
    m_pCurrent = pLink;
}

void CLinkTree::Unlink(CLinkNode* pLink)
{
    CLinkNode* pParent = pLink->m_pParent;
    CLinkNode*& pHead = pParent != nullptr ? pParent->m_pFirstChild : m_pFirstRoot;
    CLinkNode*& pTail = pParent != nullptr ? pParent->m_pLastChild : m_pLastRoot;
    CLinkNode* pPrev = pLink->GetPrev();
    CLinkNode* pNext = pLink->GetNext();
    if (pPrev != nullptr)
        pPrev->SetNext(pNext);
    else
        pHead = pNext;
    if (pNext != nullptr) {
        pNext->SetPrev(pPrev);
        // The links after it move up a row; renumbered when someone asks.
        RowsValid(pParent) = false;
    } else {
        pTail = pPrev;
    }
    pLink->SetNext(nullptr);
    pLink->SetPrev(nullptr);
    pLink->m_pParent = nullptr;
    ForgetCursors();
}

void CLinkTree::DestroyDescendants(CLinkNode* pLink)
{
    // Leaves first, left to right; a parent becomes a leaf once its last child is gone.
    CLinkNode* pNode = pLink->m_pFirstChild;
    while (pNode != nullptr) {
        if (pNode->m_pFirstChild != nullptr) {
            pNode = pNode->m_pFirstChild;
            continue;
        }
        CLinkNode* pNext = pNode->GetNext();
        CLinkNode* pParent = pNode->m_pParent;
        if (m_pCurrent == pNode)
            m_pCurrent = nullptr;
        Free(pNode);
        if (pNext != nullptr) {
            pNode = pNext;
        } else {
            pParent->m_pFirstChild = nullptr;
            pParent->m_pLastChild = nullptr;
            pParent->m_bChildRowsValid = true;
            pNode = pParent == pLink ? nullptr : pParent;
        }
    }
    ForgetCursors();
}

void CLinkTree::Free(CLinkNode* pLink)
{
    Q_ASSERT(m_nLinks != 0);
    --m_nLinks;
    for (const CLinkNode*& pCursor : m_cursors) {
        if (pCursor == pLink)
            pCursor = nullptr;
    }
    pLink->m_pTree = nullptr;
    if (!pLink->m_bInBlock) {
        delete pLink;
        return;
    }
    // Blocks are few (one per load still alive), so a linear search is enough.
    auto it = std::find_if(m_blocks.begin(), m_blocks.end(), [pLink](const std::unique_ptr<SBlock>& pBlock) {
        const std::less<const CLinkNode*> less;
        return !less(pLink, pBlock->pNodes) && less(pLink, pBlock->pNodes + pBlock->nCapacity);
    });
    Q_ASSERT(it != m_blocks.end());
    pLink->~CLinkNode();
    if (--(*it)->nLive == 0)
        m_blocks.erase(it);
}

bool CLinkTree::IsInBranch(const CLinkNode* pLink, const CLinkNode* pBranch)
{
    for (; pLink != nullptr; pLink = pLink->m_pParent) {
        if (pLink == pBranch)
            return true;
    }
    return false;
}

void CLinkTree::EnsureRows(const CLinkNode* pParent) const
{
    bool& bValid = RowsValid(pParent);
    if (bValid)
        return;
    int nRow = 0;
    for (const CLinkNode* pLink = FirstOf(pParent); pLink != nullptr; pLink = pLink->GetNext())
        pLink->m_nRow = nRow++;
    bValid = true;
}

} // namespace Twinora::Tracelist
