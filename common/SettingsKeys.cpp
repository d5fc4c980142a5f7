/*
 * Gathers references to the settings of the programs, the recent files and the browser in one
 * table, so that code can go through them without naming each. The table holds addresses of the
 * objects in Keys, not copies of them.
 */
#include "common/SettingsKeys.h"

#include <array>

namespace Twinora {

namespace {

using namespace Keys;

// to_array counts the entries itself, so a setting is added or removed by its line alone. A key
// defined in Keys but not listed here is not reached through AllUserSettings.
const std::array kAllUserSettings = std::to_array<CSettingRef>({
    &Tracelist::AutoLoad,
    &Tracelist::Tooltips,
    &Tracelist::PageDesc,
    &Tracelist::NewestColour,
    &Tracelist::OldestColour,
    &Tracelist::DecaySteps,
    &Tracelist::DecayTime,
    &Tracelist::FastTracking,
    &Tracelist::CheckDuplicates,
    &Tracelist::Filters,
    &Tracelist::FiltersActive,
    &Tracelist::FiltersDescription,
    &Tracelist::UseLinkExpire,
    &Tracelist::ExpireTime,
    &Tracelist::ExpiredOption,
    &Tracelist::iLinkAmout,
    &Tracelist::iComboUnitPos,
    &Tracelist::OptionsChanged,
    &Tracelist::WindowPos,
    &Tracelist::DefaultFile,
    &Spreadpane::InitialNumBrowsers,
    &Spreadpane::Overlap,
    &Spreadpane::CloseOption,
    &Spreadpane::ScrollStyle,
    &Spreadpane::ShowCloseWarning,
    &Spreadpane::PlaceWindows,
    &Spreadpane::CacheSlaves,
    &Spreadpane::BringForthOnNavigate,
    &Spreadpane::BringForthOnDocComplete,
    &Spreadpane::LockResize,
    &Spreadpane::FDCDelay,
    &Leapframe::PlaceWindows,
    &Leapframe::CloseOption,
    &Leapframe::ShowCloseWarning,
    &Leapframe::BringForthOnNavigate,
    &Leapframe::BringForthOnDocComplete,
    &Leapframe::LpFrNavigationStarts,
    &Leapframe::LpFrFshLoad,
    &Toolbar::minimize,
    &Toolbar::ToolbarPos,
    &RecentFiles::File1,
    &RecentFiles::File2,
    &RecentFiles::File3,
    &RecentFiles::File4,
    &Browser::Executable,
    &Browser::HomePage,
    &Browser::RemoteDebugging,
});

} // namespace

// The span is a view of the static table: it stays valid while the program runs, and the entries
// come in the order written above.
std::span<const CSettingRef> AllUserSettings()
{
    return kAllUserSettings;
}

} // namespace Twinora
