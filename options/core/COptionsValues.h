#pragma once

#include "common/Colour.h"
#include "options/core/OptionsIndex.h"

namespace Twinora {
class CSettingsStore;
}

namespace Twinora::Options {

// Every value the three pages of the sheet edit, as Twinora Options holds them between reading
// the store at start-up and writing it at OK or Apply. Each starts as the default of the
// program that acts on it, so that an OK without a change changes no program's behaviour.
struct SOptionsValues
{
    // Leapframe. The two bring-forth boxes drive Leapframe's own values.
    int m_bLfPlaceWindows = 1;
    int m_bLfCloseWarning = 1;
    int m_nLfCloseOption = 2;
    int m_bLfNavigationStarts = 1;
    int m_bLfFinishedLoad = 1;

    // Tracelist.
    int m_bAutoLoad = 1;
    int m_bTooltips = 1;
    int m_nPageDesc = 1;
    SListChoice m_steps{255, 4, false};
    SListChoice m_time{3600, 3, false};
    COLORREF m_crNewest = 255;
    COLORREF m_crOldest = 0xFF0000;
    int m_bLinkExpiry = 1;

    // Spreadpane. Load simultaneously is the inverse of CacheSlaves.
    int m_bSpCloseWarning = 1;
    int m_bSpPlaceWindows = 1;
    int m_nSpCloseOption = 2;
    int m_nBrowsers = 2;
    int m_nOverlap = 30;
    int m_nScrollStyle = 0;
    int m_bLoadSimultaneously = 0;
    int m_bBringForthOnNavigate = 0;
    int m_bBringForthOnComplete = 1;
};

// The ranges the Spreadpane page accepts: typed numbers, and the spin buttons' narrower one.
inline constexpr int kMinBrowsers = 2;
inline constexpr int kMaxBrowsers = 32;
inline constexpr int kMaxSpinBrowsers = 16;
inline constexpr int kMinOverlap = 0;
inline constexpr int kMaxOverlap = 300;

// Reads every value of the three pages.
SOptionsValues ReadAllOptions(const CSettingsStore& store);

// Writes every value, changed or not: section Tracelist (ending with FastTracking 1,
// UseLinkExpire and OptionsChanged 1, so that a running Tracelist reloads), then Leapframe, then
// Spreadpane.
void SaveAllOptions(CSettingsStore& store, const SOptionsValues& values);

} // namespace Twinora::Options
