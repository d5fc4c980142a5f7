#pragma once

#include "common/Programs.h"

#include <span>
#include <variant>

// Every value of the suite's settings store, with its section, name, type and the default each
// reader takes. Programs read and write the store only through these keys, so a value name is
// spelled in this file and nowhere else.
//
// Where two programs read one value, they read it with the same default: the program that acts
// on the value owns it, and Twinora Options shows what that program would do.

namespace Twinora {

constexpr unsigned ReaderBit(EProgram program)
{
    return 1u << static_cast<unsigned>(program);
}

constexpr unsigned kNoReader = 0;
constexpr unsigned kTracelist = ReaderBit(EProgram::Tracelist);
constexpr unsigned kSpreadpane = ReaderBit(EProgram::Spreadpane);
constexpr unsigned kLeapframe = ReaderBit(EProgram::Leapframe);
constexpr unsigned kOptions = ReaderBit(EProgram::Options);
constexpr unsigned kToolbar = ReaderBit(EProgram::Toolbar);
constexpr unsigned kEveryProgram = kTracelist | kSpreadpane | kLeapframe | kOptions | kToolbar;

// A 32-bit number.
struct CIntKey
{
    const char* m_szSection;
    const char* m_szName;
    int m_nDefault;
    unsigned m_nReaders;
};

// A text. When m_nDefaultTextId is not 0 the default is that string of the reader's own string
// table (in its language), and m_szDefault is empty.
struct CStringKey
{
    const char* m_szSection;
    const char* m_szName;
    const char* m_szDefault;
    unsigned m_nReaders;
    int m_nDefaultTextId = 0;
};

namespace Keys {

inline constexpr const char* kTracelistSection = "Tracelist";
inline constexpr const char* kSpreadpaneSection = "Spreadpane";
inline constexpr const char* kLeapframeSection = "Leapframe";
inline constexpr const char* kToolbarSection = "Toolbar";
inline constexpr const char* kRecentFileSection = "Recent File List";
inline constexpr const char* kBrowserSection = "Browser";

namespace Tracelist {
inline constexpr CIntKey AutoLoad{kTracelistSection, "AutoLoad", 1, kTracelist | kOptions};
inline constexpr CIntKey Tooltips{kTracelistSection, "Tooltips", 1, kTracelist | kOptions};
inline constexpr CIntKey PageDesc{kTracelistSection, "PageDesc", 1, kTracelist | kOptions};
inline constexpr CIntKey NewestColour{kTracelistSection, "NewestColour", 255, kTracelist | kOptions};
inline constexpr CIntKey OldestColour{kTracelistSection, "OldestColour", 0xFF0000, kTracelist | kOptions};
inline constexpr CIntKey DecaySteps{kTracelistSection, "DecaySteps", 255, kTracelist | kOptions};
inline constexpr CIntKey DecayTime{kTracelistSection, "DecayTime", 3600, kTracelist | kOptions};
inline constexpr CIntKey FastTracking{kTracelistSection, "FastTracking", 1, kTracelist};
inline constexpr CIntKey CheckDuplicates{kTracelistSection, "CheckDuplicates", 1, kTracelist};
inline constexpr CStringKey Filters{kTracelistSection, "Filters", "file,ftp,mailto", kTracelist | kOptions};
inline constexpr CStringKey FiltersActive{kTracelistSection, "FiltersActive", "1,0,1", kTracelist | kOptions};
// The English default joins the descriptions of file, ftp and mailto (the default Filters) with ";;".
inline constexpr CStringKey FiltersDescription{kTracelistSection, "FiltersDescription", "", kOptions, 5103};
inline constexpr CIntKey UseLinkExpire{kTracelistSection, "UseLinkExpire", 1, kTracelist | kOptions};
// Minutes; 30240 is three weeks.
inline constexpr CIntKey ExpireTime{kTracelistSection, "ExpireTime", 30240, kTracelist};
inline constexpr CIntKey ExpiredOption{kTracelistSection, "ExpiredOption", 2, kTracelist | kOptions};
// The value name is misspelt in every installation; it has to stay that way.
inline constexpr CIntKey iLinkAmout{kTracelistSection, "iLinkAmout", 3, kOptions};
inline constexpr CIntKey iComboUnitPos{kTracelistSection, "iComboUnitPos", 3, kOptions};
inline constexpr CIntKey OptionsChanged{kTracelistSection, "OptionsChanged", 0, kTracelist};
inline constexpr CStringKey WindowPos{kTracelistSection, "WindowPos", "0,1,-1,-1,-1,-1,200,154,840,634",
                                      kTracelist};
// Written for others to find; no program of the suite reads it.
inline constexpr CStringKey DefaultFile{kTracelistSection, "DefaultFile", "", kNoReader};
} // namespace Tracelist

namespace Spreadpane {
inline constexpr CIntKey InitialNumBrowsers{kSpreadpaneSection, "InitialNumBrowsers", 2,
                                            kSpreadpane | kOptions};
inline constexpr CIntKey Overlap{kSpreadpaneSection, "Overlap", 30, kSpreadpane | kOptions};
inline constexpr CIntKey CloseOption{kSpreadpaneSection, "CloseOption", 2, kSpreadpane | kOptions};
inline constexpr CIntKey ScrollStyle{kSpreadpaneSection, "ScrollStyle", 0, kSpreadpane | kOptions};
inline constexpr CIntKey ShowCloseWarning{kSpreadpaneSection, "ShowCloseWarning", 1, kSpreadpane | kOptions};
inline constexpr CIntKey PlaceWindows{kSpreadpaneSection, "PlaceWindows", 1, kSpreadpane | kOptions};
inline constexpr CIntKey CacheSlaves{kSpreadpaneSection, "CacheSlaves", 1, kSpreadpane | kOptions};
inline constexpr CIntKey BringForthOnNavigate{kSpreadpaneSection, "BringForthOnNavigate", 0,
                                              kSpreadpane | kOptions};
inline constexpr CIntKey BringForthOnDocComplete{kSpreadpaneSection, "BringForthOnDocComplete", 1,
                                                 kSpreadpane | kOptions};
inline constexpr CIntKey LockResize{kSpreadpaneSection, "LockResize", 1, kSpreadpane};
// Milliseconds.
inline constexpr CIntKey FDCDelay{kSpreadpaneSection, "FDCDelay", 2000, kSpreadpane};
} // namespace Spreadpane

namespace Leapframe {
inline constexpr CIntKey PlaceWindows{kLeapframeSection, "PlaceWindows", 1, kLeapframe | kOptions};
inline constexpr CIntKey CloseOption{kLeapframeSection, "CloseOption", 2, kLeapframe | kOptions};
inline constexpr CIntKey ShowCloseWarning{kLeapframeSection, "ShowCloseWarning", 1, kLeapframe | kOptions};
inline constexpr CIntKey BringForthOnNavigate{kLeapframeSection, "BringForthOnNavigate", 1,
                                              kLeapframe | kOptions};
inline constexpr CIntKey BringForthOnDocComplete{kLeapframeSection, "BringForthOnDocComplete", 1,
                                                 kLeapframe | kOptions};
// Older names of the two values above: Twinora Options still writes them, with the same values,
// for whatever reads them outside the suite; no program of the suite reads them.
inline constexpr CIntKey LpFrNavigationStarts{kLeapframeSection, "LpFrNavigationStarts", 0, kNoReader};
inline constexpr CIntKey LpFrFshLoad{kLeapframeSection, "LpFrFshLoad", 0, kNoReader};
} // namespace Leapframe

namespace Toolbar {
inline constexpr CIntKey minimize{kToolbarSection, "minimize", 0, kToolbar};
inline constexpr CStringKey ToolbarPos{kToolbarSection, "ToolbarPos", "", kToolbar};
} // namespace Toolbar

// The suite's browser, shared by the three browser programs and the browser host.
namespace Browser {
inline constexpr unsigned kBrowserPrograms = kTracelist | kSpreadpane | kLeapframe;
// The browser's executable; empty: the first Chromium-family browser on PATH.
inline constexpr CStringKey Executable{kBrowserSection, "Executable", "", kBrowserPrograms};
// The address new windows open on; empty: the start page that comes with the suite.
inline constexpr CStringKey HomePage{kBrowserSection, "HomePage", "", kBrowserPrograms};
// A browser the user started with --remote-debugging-port, watched besides the suite's own:
// its websocket address (ws://127.0.0.1:PORT/devtools/browser/…) or the path of its
// DevToolsActivePort file. Empty: none.
inline constexpr CStringKey RemoteDebugging{kBrowserSection, "RemoteDebugging", "", kBrowserPrograms};
} // namespace Browser

// The four most recently used files of Tracelist and Twinora Toolbar.
namespace RecentFiles {
inline constexpr int kCount = 4;
inline constexpr CStringKey File1{kRecentFileSection, "File1", "", kTracelist | kToolbar};
inline constexpr CStringKey File2{kRecentFileSection, "File2", "", kTracelist | kToolbar};
inline constexpr CStringKey File3{kRecentFileSection, "File3", "", kTracelist | kToolbar};
inline constexpr CStringKey File4{kRecentFileSection, "File4", "", kTracelist | kToolbar};
inline constexpr const CStringKey* kFiles[kCount] = {&File1, &File2, &File3, &File4};
} // namespace RecentFiles

// The machine-wide language, read only, from the system scope. Its section is the top level.
namespace Machine {
inline constexpr CIntKey Language{"", "Language", 1033, kEveryProgram};
} // namespace Machine

} // namespace Keys

using CSettingRef = std::variant<const CIntKey*, const CStringKey*>;

// Every per-user key above, in the order of the tables they come from (the machine-wide
// Language is not among them: it lives in another scope).
std::span<const CSettingRef> AllUserSettings();

} // namespace Twinora
