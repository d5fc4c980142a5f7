#include "tracelist/core/forest/CLinkNode.h"

namespace Twinora::Tracelist {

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
