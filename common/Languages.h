#pragma once

#include "common/Programs.h"

#include <span>

namespace Twinora {

// One of the nine languages of the suite. A text of language L has the id of its English text
// plus the language's offset, and the offsets differ by program: Tracelist, Leapframe and
// Twinora Toolbar count in steps of 100 in one order, Spreadpane and Twinora Options in steps of
// 1000, each in an order of its own.
struct CLanguageInfo
{
    int m_nId;              // the Windows language identifier stored in "Language"
    const char* m_szCode;   // names the language's string files: resources/<program>/<code>.txt
    const char* m_szLocale; // the POSIX locale Tracelist switches the C library to
    int m_nOffset;          // Tracelist, Leapframe, Twinora Toolbar
    int m_nSpreadpaneOffset;
    int m_nOptionsOffset;
};

inline constexpr int kEnglish = 1033;

// English first; the order of the rest is the order of the 100-step offsets.
std::span<const CLanguageInfo> AllLanguages();

// The language with this identifier, or nullptr when the suite does not know it.
const CLanguageInfo* FindLanguage(int nLangId);

// The offset a program adds to its English string ids; 0 for an unknown identifier.
int LanguageOffset(EProgram program, int nLangId);
int LanguageOffset(EProgram program, const CLanguageInfo& language);

// Switches the C library's locale (LC_ALL) to the language's; nothing changes for an unknown
// identifier or a locale that is not installed. Returns whether the locale changed. Only
// Tracelist does this.
bool SetCLocale(int nLangId);

// What a program does at start-up: reads the machine-wide language, switches the C locale when
// the program is Tracelist, and returns the program's offset.
int SelectLanguage(EProgram program);

} // namespace Twinora
