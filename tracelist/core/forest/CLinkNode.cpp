#include "tracelist/core/forest/CLinkNode.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TWINORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TWINORA_ASAN 1
#endif
#endif

// Under the address sanitizer the free places of a slab are poisoned, so a link used after it
// was destroyed is still caught.
#if defined(TWINORA_ASAN)
#include <sanitizer/asan_interface.h>
#define TWINORA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TWINORA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define TWINORA_POISON(p, n) ((void)(p), (void)(n))
#define TWINORA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace Twinora::Tracelist {

namespace {

// The slabs links are made in. Each is aligned to its size, so a link finds its slab from its
// own address; a slab goes back to the system when its last link dies. Freed places are taken
// again first, so the links of a long session stay packed. Links are made and destroyed on any
// thread, rarely enough for one lock.
class CNodeSlabs final
{
public:
    static CNodeSlabs& Instance()
    {
        // Never destroyed: links may outlive every other static.
        static CNodeSlabs* const pSlabs = new CNodeSlabs;
        return *pSlabs;
    }

    void* Allocate()
    {
        const std::lock_guard lock(m_mutex);
        if (m_pPartial == nullptr && !AddSlab())
            throw std::bad_alloc();
        SSlab* pSlab = m_pPartial;
        void* p = nullptr;
        if (pSlab->pFree != nullptr) {
            p = pSlab->pFree;
            TWINORA_UNPOISON(p, SlotSize);
            std::memcpy(&pSlab->pFree, p, sizeof(void*));
        } else {
            p = Slots(pSlab) + pSlab->nFresh * SlotSize;
            TWINORA_UNPOISON(p, SlotSize);
            ++pSlab->nFresh;
        }
        if (++pSlab->nLive == SlotCount)
            Unlist(pSlab); // full
        return p;
    }

    void Free(void* p)
    {
        const std::lock_guard lock(m_mutex);
        auto* pSlab = reinterpret_cast<SSlab*>(reinterpret_cast<std::uintptr_t>(p) & ~(SlabSize - 1));
        std::memcpy(p, &pSlab->pFree, sizeof(void*));
        TWINORA_POISON(p, SlotSize);
        pSlab->pFree = p;
        if (pSlab->nLive-- == SlotCount)
            List(pSlab);
        // An empty slab goes unless it is the only one with room: a link made and destroyed
        // over and over must not cost a slab each time.
        if (pSlab->nLive == 0 && (pSlab->pPrev != nullptr || pSlab->pNext != nullptr)) {
            Unlist(pSlab);
            std::free(pSlab);
        }
    }

private:
    struct SSlab
    {
        SSlab* pPrev = nullptr; // the slabs with room, most recent first
        SSlab* pNext = nullptr;
        void* pFree = nullptr;  // freed places, each holding the next
        std::size_t nFresh = 0; // places from here on were never used
        std::size_t nLive = 0;
    };
    static constexpr std::size_t SlabSize = std::size_t{256} << 10;
    static constexpr std::size_t SlotSize =
        (sizeof(CLinkNode) + alignof(CLinkNode) - 1) / alignof(CLinkNode) * alignof(CLinkNode);
    static constexpr std::size_t HeaderSize = (sizeof(SSlab) + alignof(std::max_align_t) - 1) /
                                              alignof(std::max_align_t) * alignof(std::max_align_t);
    static constexpr std::size_t SlotCount = (SlabSize - HeaderSize) / SlotSize;
    static_assert(alignof(CLinkNode) <= alignof(std::max_align_t));

    static char* Slots(SSlab* pSlab) { return reinterpret_cast<char*>(pSlab) + HeaderSize; }

    bool AddSlab()
    {
        void* p = std::aligned_alloc(SlabSize, SlabSize);
        if (p == nullptr)
            return false;
        auto* pSlab = new (p) SSlab;
        TWINORA_POISON(Slots(pSlab), SlotCount * SlotSize);
        List(pSlab);
        return true;
    }
    void List(SSlab* pSlab)
    {
        pSlab->pPrev = nullptr;
        pSlab->pNext = m_pPartial;
        if (m_pPartial != nullptr)
            m_pPartial->pPrev = pSlab;
        m_pPartial = pSlab;
    }
    void Unlist(SSlab* pSlab)
    {
        if (pSlab->pPrev != nullptr)
            pSlab->pPrev->pNext = pSlab->pNext;
        else
            m_pPartial = pSlab->pNext;
        if (pSlab->pNext != nullptr)
            pSlab->pNext->pPrev = pSlab->pPrev;
        pSlab->pPrev = nullptr;
        pSlab->pNext = nullptr;
    }

    std::mutex m_mutex;
    SSlab* m_pPartial = nullptr;
};

} // namespace

void* CLinkNode::operator new(std::size_t nSize)
{
    Q_ASSERT(nSize == sizeof(CLinkNode));
    Q_UNUSED(nSize);
    return CNodeSlabs::Instance().Allocate();
}

void CLinkNode::operator delete(void* p) noexcept
{
    if (p != nullptr)
        CNodeSlabs::Instance().Free(p);
}

void CLinkNode::SetBrowser(CWindowHandle spBrowser)
{
    if (spBrowser.IsEmpty() && GetOwned() == nullptr)
        return;
    Owned().spBrowser = std::move(spBrowser);
}

int CLinkNode::AssignIndex(int nNext)
{
    // A walk rather than recursion: one browser window that is never closed makes a chain as
    // deep as the pages it visited.
    CLinkNode* pLink = this;
    for (;;) {
        pLink->m_nIndex = nNext++;
        if (pLink->m_pFirstChild != nullptr) {
            pLink = pLink->m_pFirstChild;
            continue;
        }
        while (pLink != this && pLink->GetNext() == nullptr)
            pLink = pLink->m_pParent;
        if (pLink == this)
            return nNext;
        pLink = pLink->GetNext();
    }
}

} // namespace Twinora::Tracelist
