#include "tracelist/core/ageing/CAgePass.h"

#include "tracelist/core/ageing/CAgeColours.h"

#include <algorithm>

namespace Twinora::Tracelist {

int CAgePass::Record(const CLinkNode* pLink, LinkTime tAt)
{
    const int nImage = m_colours.AgeImageIndex(pLink, tAt);
    if (pLink != nullptr)
        m_shown.insert(pLink, {nImage, m_nAgedIn});
    return nImage;
}

int CAgePass::ImageNow(const CLinkNode* pLink)
{
    return Record(pLink, m_colours.Now());
}

int CAgePass::ShownImage(const CLinkNode* pLink)
{
    const auto it = m_shown.constFind(pLink);
    return it != m_shown.constEnd() ? it.value().m_nImage : ImageNow(pLink);
}

int CAgePass::ImageInView(const CLinkNode* pLink)
{
    if (pLink == nullptr)
        return 0;
    const auto it = m_shown.constFind(pLink);
    if (it != m_shown.constEnd() && it.value().m_nAgedIn == m_nAgedIn)
        return it.value().m_nImage;
    return Record(pLink, m_tAgedTo != 0 ? m_tAgedTo : m_colours.Now());
}

QList<const CLinkNode*> CAgePass::UpdateAgeImages(std::span<const CLinkNode* const> visibleLinks)
{
    // One time for the whole pass, so that links of the same age agree; the rows off screen are
    // aged to it when they come into view.
    const LinkTime tNow = m_colours.Now();
    m_tAgedTo = tNow;
    ++m_nAgedIn;
    QList<const CLinkNode*> changed;
    for (const CLinkNode* pLink : visibleLinks) {
        if (pLink == nullptr)
            continue;
        const int nImage = m_colours.AgeImageIndex(pLink, tNow);
        auto it = m_shown.find(pLink);
        if (it == m_shown.end()) {
            m_shown.insert(pLink, {nImage, m_nAgedIn});
            changed.append(pLink);
        } else {
            it.value().m_nAgedIn = m_nAgedIn;
            if (it.value().m_nImage != nImage) {
                it.value().m_nImage = nImage;
                changed.append(pLink);
            }
        }
    }
    return changed;
}

void CAgePass::OpenedLinks(LinkTime tOldest)
{
    // An unknown bound stays unknown: the next check walks everything open anyway.
    if (m_tOldestOpen)
        m_tOldestOpen = std::min(*m_tOldestOpen, tOldest);
}

bool CAgePass::WantsOpenedLinks() const
{
    return m_tOldestOpen.has_value() && !m_colours.IsExpiredSeen();
}

void CAgePass::CheckOpenExpiry(const std::function<LinkTime()>& oldestOpenLastVisit)
{
    if (m_colours.IsExpiredSeen() || m_colours.GetUseLinkExpire() != 1)
        return;
    const LinkTime tNow = m_colours.Now();
    if (m_tOldestOpen && !m_colours.IsExpiredAt(*m_tOldestOpen, tNow))
        return;
    // The bound may be a link since visited, closed away or deleted: the truth decides.
    ++m_nOpenWalks;
    m_tOldestOpen = oldestOpenLastVisit();
    if (m_colours.IsExpiredAt(*m_tOldestOpen, tNow))
        m_colours.SetExpiredSeen(1);
}

void CAgePass::ForgetAll()
{
    m_shown.clear();
    m_tAgedTo = m_colours.Now();
    ++m_nAgedIn;
}

} // namespace Twinora::Tracelist
