#pragma once

namespace Twinora::Toolbar {

// The toolbar's commands: the buttons, the tray menu's items and the window's context menu.
inline constexpr int kIdShow = 32770;
inline constexpr int kIdLeapframe = 32771;
inline constexpr int kIdTracelist = 32772;
inline constexpr int kIdSpreadpane = 32773;
inline constexpr int kIdOptions = 32774;
inline constexpr int kIdHelp = 57670;
inline constexpr int kIdExit = 32775;

// Its texts (English ids; the language's offset is added).
inline constexpr int kIdsTitle = 50000;
inline constexpr int kIdsAppNotFound = 50002;
inline constexpr int kIdsAppFiles = 50003;
inline constexpr int kIdsFileNotFound = 50004;
inline constexpr int kIdsOptions = 50005;
inline constexpr int kIdsHelp = 50006;
inline constexpr int kIdsExit = 50007;
inline constexpr int kIdsToolbar = 50008;
// Texts in one form only: the menu's own texts for the three programs, which no language changes.
inline constexpr int kIdsMenuLeapframe = 1501;
inline constexpr int kIdsMenuTracelist = 1502;
inline constexpr int kIdsMenuSpreadpane = 1503;
// The tool tips of the three programs are their names, under the command ids.

} // namespace Twinora::Toolbar
