/*
 * Turns the time since a link's last visit into an image index along a colour ramp, and finds or
 * deletes the links past their expiry age. SetDecay settles the step count, step period, colour
 * table and expired image together, and the index functions rely on those values agreeing. The
 * expiry walks cross the whole forest in pre-order, and share with the index lookup a flag that is
 * raised when an expired link is met and lowered after a deletion pass.
 */
#include "tracelist/core/ageing/CAgeColours.h"

#include "common/CSettingsStore.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/forest/IClock.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace Twinora::Tracelist {

namespace {

// COLORREF holds red in its lowest byte, so channel 0 is red, 1 green and 2 blue.
int Channel(COLORREF cr, int nChannel)
{
    return static_cast<int>((cr >> (8 * nChannel)) & 0xFFu);
}

// Seconds since the last visit, wide enough for any two 32-bit times.
std::int64_t Elapsed(const CLinkNode& link, LinkTime tNow)
{
    return static_cast<std::int64_t>(tNow) - static_cast<std::int64_t>(link.GetLastVisit());
}

// The link after pLink in pre-order, or null.
template <typename TNode> TNode* NextInPreOrder(TNode* pLink)
{
    if (pLink->GetFirstChild() != nullptr)
        return pLink->GetFirstChild();
    // Climbs until an ancestor has a next sibling; climbing past a root leaves null, which ends
    // the walk.
    while (pLink != nullptr && pLink->GetNext() == nullptr)
        pLink = pLink->GetParent();
    return pLink != nullptr ? pLink->GetNext() : nullptr;
}

} // namespace

CAgeColours::CAgeColours(const IClock& clock) : m_clock(clock)
{
    SetDecay(m_crNewest, m_crOldest, m_nDecaySteps, m_nDecayTime);
}

void CAgeColours::LoadOptions(const CSettingsStore& store)
{
    // The store holds signed integers; a colour is their bit pattern.
    SetDecay(static_cast<COLORREF>(store.GetProfileInt(Keys::Tracelist::NewestColour)),
             static_cast<COLORREF>(store.GetProfileInt(Keys::Tracelist::OldestColour)),
             store.GetProfileInt(Keys::Tracelist::DecaySteps),
             store.GetProfileInt(Keys::Tracelist::DecayTime));
    ReloadExpiry(store);
}

void CAgeColours::ReloadExpiry(const CSettingsStore& store)
{
    SetExpiry(store.GetProfileInt(Keys::Tracelist::UseLinkExpire),
              store.GetProfileInt(Keys::Tracelist::ExpireTime));
}

void CAgeColours::SetDecay(COLORREF crNewest, COLORREF crOldest, int nDecaySteps, int nDecayTime)
{
    m_crNewest = crNewest;
    m_crOldest = crOldest;
    m_nDecaySteps = nDecaySteps;
    m_nDecayTime = nDecayTime;
    NormaliseDecay();
    m_pColourTable = BuildColourTable(m_crNewest, m_crOldest, m_nDecaySteps);
    // The ramp uses indices 0 to steps - 1, so the expired image comes right after it; this needs
    // the step count already normalised.
    m_nExpiredImage = m_nDecaySteps;
}

void CAgeColours::SetExpiry(int bUseLinkExpire, int nExpireTime)
{
    m_bUseLinkExpire = bUseLinkExpire;
    m_nExpireTime = nExpireTime;
}

void CAgeColours::NormaliseDecay()
{
    m_nDecaySteps = std::clamp(m_nDecaySteps, kMinSteps, kMaxSteps);
    m_nDecayTime = std::clamp(m_nDecayTime, kMinDecayTime, kMaxDecayTime);
    // After the clamp on purpose: two equal colours leave a single step.
    m_nDecaySteps = std::min(m_nDecaySteps, LimitStepsByColour(m_nDecayTime, m_crNewest, m_crOldest));
    m_nStepPeriod = std::max(m_nDecayTime / m_nDecaySteps, kMinStepPeriod);
}

// Allows no more steps than the largest channel difference, so 0x000000 to 0x00000A gives at most
// 10, and fewer when the decay time would leave a step shorter than kMinStepPeriod.
int CAgeColours::LimitStepsByColour(int nTime, COLORREF crNewest, COLORREF crOldest)
{
    int d = 0;
    for (int nChannel = 0; nChannel < 3; ++nChannel)
        d = std::max(d, std::abs(Channel(crOldest, nChannel) - Channel(crNewest, nChannel)));
    if (d > 0 && nTime / d < kMinStepPeriod)
        d = nTime / kMinStepPeriod;
    return d < 1 ? 1 : d;
}

// Both ends are exact and the entries between advance by 1/nSteps of the difference: a channel
// from 0 to 100 in 4 steps gives 0, 25, 50, 100. With one step the second write wins and the
// oldest colour stays.
std::vector<COLORREF> CAgeColours::BuildColourTable(COLORREF crNewest, COLORREF crOldest, int nSteps)
{
    if (nSteps < 1)
        return {};
    std::vector<COLORREF> table(static_cast<std::size_t>(nSteps));
    table.front() = crNewest;
    table.back() = crOldest;
    float steps[3];
    for (int nChannel = 0; nChannel < 3; ++nChannel) {
        steps[nChannel] = static_cast<float>(
            static_cast<double>(Channel(crOldest, nChannel) - Channel(crNewest, nChannel)) / nSteps);
    }
    for (int i = 1; i <= nSteps - 2; ++i) {
        COLORREF cr = 0;
        for (int nChannel = 0; nChannel < 3; ++nChannel) {
            // The single-precision step widened back, times i: the colours users have always had.
            const double dValue = Channel(crNewest, nChannel) + i * static_cast<double>(steps[nChannel]);
            const int nValue = std::clamp(static_cast<int>(dValue), 0, 255);
            cr |= static_cast<COLORREF>(nValue) << (8 * nChannel);
        }
        table[static_cast<std::size_t>(i)] = cr;
    }
    return table;
}

LinkTime CAgeColours::Now() const
{
    return m_clock.Now();
}

int CAgeColours::AgeImageIndex(const CLinkNode* pLink)
{
    return AgeImageIndex(pLink, m_clock.Now());
}

// Not const, because meeting an expired link also raises m_bExpiredSeen. Expiry is tested first
// and overrides the ramp.
int CAgeColours::AgeImageIndex(const CLinkNode* pLink, LinkTime tNow)
{
    if (pLink == nullptr)
        return 0;
    if (IsExpired(*pLink, tNow)) {
        m_bExpiredSeen = 1;
        return m_nExpiredImage;
    }
    // With a period of 60 and 5 steps, 119 seconds gives index 0, 120 gives 1, and 300 or more
    // gives 4. A last visit later than tNow clamps to index 0.
    const std::int64_t k = std::clamp<std::int64_t>(Elapsed(*pLink, tNow) / m_nStepPeriod, 1, m_nDecaySteps);
    return static_cast<int>(k) - 1;
}

bool CAgeColours::IsExpired(const CLinkNode& link, LinkTime tNow) const
{
    return IsExpiredAt(link.GetLastVisit(), tNow);
}

bool CAgeColours::IsExpiredAt(LinkTime tLastVisit, LinkTime tNow) const
{
    // Compared in whole minutes: with an expiry time of 10, 599 seconds is not expired and 600 is.
    // The subtraction is done in 64 bits so that it cannot wrap.
    const std::int64_t nElapsed = static_cast<std::int64_t>(tNow) - static_cast<std::int64_t>(tLastVisit);
    return m_bUseLinkExpire == 1 && nElapsed / 60 >= m_nExpireTime;
}

bool CAgeColours::NoteExpiredLinks(const CLinkTree& tree, LinkTime* pOldest)
{
    const LinkTime tNow = m_clock.Now();
    LinkTime tOldest = std::numeric_limits<LinkTime>::max();
    // Runs on both returns. After an early one, the value covers only the links walked so far; an
    // empty tree yields the largest LinkTime.
    const auto oldest = qScopeGuard([&] {
        if (pOldest)
            *pOldest = tOldest;
    });
    for (const CLinkNode* pLink = tree.GetFirstRoot(); pLink != nullptr; pLink = NextInPreOrder(pLink)) {
        tOldest = std::min(tOldest, pLink->GetLastVisit());
        if (IsExpired(*pLink, tNow)) {
            m_bExpiredSeen = 1;
            return true;
        }
    }
    return false;
}

int CAgeColours::DeleteExpiredLinks(CLinkTree& tree, const std::function<void(CLinkNode*)>& destroyLink)
{
    const LinkTime tNow = m_clock.Now();
    // Collected before anything is destroyed, because the walk reads the links it steps through.
    // destroyLink must therefore leave the other collected links alive.
    std::vector<CLinkNode*> expired;
    for (CLinkNode* pLink = tree.GetFirstRoot(); pLink != nullptr; pLink = NextInPreOrder(pLink)) {
        if (IsExpired(*pLink, tNow))
            expired.push_back(pLink);
    }
    for (CLinkNode* pLink : expired) {
        // Only this link goes; its children stay in the history.
        pLink->SetDeleteChildren(false);
        if (destroyLink)
            destroyLink(pLink);
        else
            tree.DestroyNode(pLink);
    }
    m_bExpiredSeen = 0;
    return static_cast<int>(expired.size());
}

} // namespace Twinora::Tracelist
