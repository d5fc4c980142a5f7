/*
 * Moves the sheet's values between the settings store and one SOptionsValues. The two functions
 * mirror each other key by key, so a new setting needs a member and a line in both. Plain numbers
 * pass unchanged; colours are cast, the two lists go through SListChoice, one box is inverted, and
 * Leapframe's two bring-forth values are written under two keys each. No range is applied in
 * either direction.
 */
#include "options/core/COptionsValues.h"

#include "common/CSettingsStore.h"
#include "common/SettingsKeys.h"

namespace Twinora::Options {

namespace Tl = Keys::Tracelist;
namespace Lf = Keys::Leapframe;
namespace Sp = Keys::Spreadpane;

SOptionsValues ReadAllOptions(const CSettingsStore& store)
{
    SOptionsValues values;
    values.m_bLfPlaceWindows = store.GetProfileInt(Lf::PlaceWindows);
    values.m_bLfCloseWarning = store.GetProfileInt(Lf::ShowCloseWarning);
    values.m_nLfCloseOption = store.GetProfileInt(Lf::CloseOption);
    values.m_bLfNavigationStarts = store.GetProfileInt(Lf::BringForthOnNavigate);
    values.m_bLfFinishedLoad = store.GetProfileInt(Lf::BringForthOnDocComplete);

    values.m_bAutoLoad = store.GetProfileInt(Tl::AutoLoad);
    values.m_bTooltips = store.GetProfileInt(Tl::Tooltips);
    values.m_nPageDesc = store.GetProfileInt(Tl::PageDesc);
    // A colour is stored as a plain int and cast back here: 0xFF0000 is 16711680 in the store.
    values.m_crNewest = static_cast<COLORREF>(store.GetProfileInt(Tl::NewestColour));
    values.m_crOldest = static_cast<COLORREF>(store.GetProfileInt(Tl::OldestColour));
    // A stored 20 becomes entry 3, not picked. A stored 25 matches no entry and gets index -1, but
    // stays in m_nStored for the save.
    values.m_steps = SListChoice::FromStored(store.GetProfileInt(Tl::DecaySteps), StepsToIndex);
    values.m_time = SListChoice::FromStored(store.GetProfileInt(Tl::DecayTime), TimeToIndex);
    values.m_bLinkExpiry = store.GetProfileInt(Tl::UseLinkExpire);

    values.m_bSpPlaceWindows = store.GetProfileInt(Sp::PlaceWindows);
    values.m_bSpCloseWarning = store.GetProfileInt(Sp::ShowCloseWarning);
    values.m_nSpCloseOption = store.GetProfileInt(Sp::CloseOption);
    values.m_nBrowsers = store.GetProfileInt(Sp::InitialNumBrowsers);
    values.m_nOverlap = store.GetProfileInt(Sp::Overlap);
    values.m_nScrollStyle = store.GetProfileInt(Sp::ScrollStyle);
    // Any nonzero CacheSlaves reads as 0 here and is saved as 1, so a stored 2 comes back as 1.
    values.m_bLoadSimultaneously = store.GetProfileInt(Sp::CacheSlaves) == 0 ? 1 : 0;
    values.m_bBringForthOnNavigate = store.GetProfileInt(Sp::BringForthOnNavigate);
    values.m_bBringForthOnComplete = store.GetProfileInt(Sp::BringForthOnDocComplete);
    return values;
}

void SaveAllOptions(CSettingsStore& store, const SOptionsValues& values)
{
    store.WriteProfileInt(Tl::AutoLoad, values.m_bAutoLoad);
    store.WriteProfileInt(Tl::Tooltips, values.m_bTooltips);
    store.WriteProfileInt(Tl::PageDesc, values.m_nPageDesc);
    store.WriteProfileInt(Tl::NewestColour, static_cast<int>(values.m_crNewest));
    store.WriteProfileInt(Tl::OldestColour, static_cast<int>(values.m_crOldest));
    // Without a pick the number read earlier is written back; after a pick of entry 4 it is 255.
    store.WriteProfileInt(Tl::DecaySteps, values.m_steps.ValueToSave(IndexToSteps));
    store.WriteProfileInt(Tl::DecayTime, values.m_time.ValueToSave(IndexToTime));
    // No member stands behind this value: it becomes 1 whatever the store held.
    store.WriteProfileInt(Tl::FastTracking, 1);
    store.WriteProfileInt(Tl::UseLinkExpire, values.m_bLinkExpiry);
    // Tracelist values belong above this line, so that they are written before the flag announces
    // them.
    store.WriteProfileInt(Tl::OptionsChanged, 1);

    store.WriteProfileInt(Lf::PlaceWindows, values.m_bLfPlaceWindows);
    store.WriteProfileInt(Lf::ShowCloseWarning, values.m_bLfCloseWarning);
    store.WriteProfileInt(Lf::CloseOption, values.m_nLfCloseOption);
    // ReadAllOptions reads only the BringForth keys, so these two and the two below must be
    // written from the same members, or the pairs drift apart.
    store.WriteProfileInt(Lf::LpFrNavigationStarts, values.m_bLfNavigationStarts);
    store.WriteProfileInt(Lf::LpFrFshLoad, values.m_bLfFinishedLoad);
    store.WriteProfileInt(Lf::BringForthOnNavigate, values.m_bLfNavigationStarts);
    store.WriteProfileInt(Lf::BringForthOnDocComplete, values.m_bLfFinishedLoad);

    store.WriteProfileInt(Sp::PlaceWindows, values.m_bSpPlaceWindows);
    store.WriteProfileInt(Sp::ShowCloseWarning, values.m_bSpCloseWarning);
    store.WriteProfileInt(Sp::CloseOption, values.m_nSpCloseOption);
    store.WriteProfileInt(Sp::InitialNumBrowsers, values.m_nBrowsers);
    store.WriteProfileInt(Sp::Overlap, values.m_nOverlap);
    store.WriteProfileInt(Sp::ScrollStyle, values.m_nScrollStyle);
    store.WriteProfileInt(Sp::CacheSlaves, values.m_bLoadSimultaneously == 0 ? 1 : 0);
    store.WriteProfileInt(Sp::BringForthOnNavigate, values.m_bBringForthOnNavigate);
    store.WriteProfileInt(Sp::BringForthOnDocComplete, values.m_bBringForthOnComplete);
}

} // namespace Twinora::Options
