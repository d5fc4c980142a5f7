#include "tracelist/core/ageing/CAgePass.h"

#include "tracelist/core/ageing/CAgeColours.h"

namespace Twinora::Tracelist {

int CAgePass::ImageNow(const CLinkNode* pLink)
{
    const int nImage = m_colours.AgeImageIndex(pLink);
    if (pLink != nullptr)
        m_shown.insert(pLink, nImage);
    return nImage;
}

int CAgePass::ShownImage(const CLinkNode* pLink)
{
    const auto it = m_shown.constFind(pLink);
    return it != m_shown.constEnd() ? it.value() : ImageNow(pLink);
}

QList<const CLinkNode*> CAgePass::UpdateAgeImages(std::span<const CLinkNode* const> visibleLinks)
{
    // One time for the whole pass, so that links of the same age agree.
    const LinkTime tNow = m_colours.Now();
    QList<const CLinkNode*> changed;
    for (const CLinkNode* pLink : visibleLinks) {
        if (pLink == nullptr)
            continue;
        const int nImage = m_colours.AgeImageIndex(pLink, tNow);
        auto it = m_shown.find(pLink);
        if (it == m_shown.end()) {
            m_shown.insert(pLink, nImage);
            changed.append(pLink);
        } else if (it.value() != nImage) {
            it.value() = nImage;
            changed.append(pLink);
        }
    }
    return changed;
}

} // namespace Twinora::Tracelist
