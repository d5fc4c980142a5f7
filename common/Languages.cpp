/*
 * Holds the fixed table of languages and answers lookups in it by identifier. SelectLanguage ties
 * the parts together at start-up: it reads the stored identifier, has Tracelist switch the C
 * locale, and returns the offset that leads from an English string id to the translated one.
 */
#include "common/Languages.h"

#include "common/CSettingsStore.h"
#include "common/Logging.h"

#include <array>
#include <clocale>

namespace Twinora {

namespace {

constexpr std::array<CLanguageInfo, 9> kLanguages{{
    {1033, "en", "en_US.UTF-8", 0, 0, 0},
    {1036, "fr", "fr_FR.UTF-8", 100, 3000, 1000},
    {1040, "it", "it_IT.UTF-8", 200, 5000, 2000},
    {1031, "de", "de_DE.UTF-8", 300, 4000, 3000},
    {1034, "es", "es_ES.UTF-8", 400, 8000, 4000},
    {2052, "zh_CN", "zh_CN.UTF-8", 500, 1000, 5000},
    {1028, "zh_TW", "zh_TW.UTF-8", 600, 2000, 6000},
    {1041, "ja", "ja_JP.UTF-8", 700, 6000, 7000},
    {1042, "ko", "ko_KR.UTF-8", 800, 7000, 8000},
}};

} // namespace

std::span<const CLanguageInfo> AllLanguages()
{
    return kLanguages;
}

// The pointer leads into the constant table, so it stays valid for the whole run and is not the
// caller's to free.
const CLanguageInfo* FindLanguage(int nLangId)
{
    for (const CLanguageInfo& language : kLanguages) {
        if (language.m_nId == nLangId)
            return &language;
    }
    return nullptr;
}

// Picks the column for the program. In German (1031) English text 50 is 350 in Tracelist, 4050 in
// Spreadpane and 3050 in Twinora Options.
int LanguageOffset(EProgram program, const CLanguageInfo& language)
{
    switch (program) {
    case EProgram::Spreadpane:
        return language.m_nSpreadpaneOffset;
    case EProgram::Options:
        return language.m_nOptionsOffset;
    case EProgram::Tracelist:
    case EProgram::Leapframe:
    case EProgram::Toolbar:
        break;
    }
    return language.m_nOffset;
}

int LanguageOffset(EProgram program, int nLangId)
{
    const CLanguageInfo* pLanguage = FindLanguage(nLangId);
    return pLanguage ? LanguageOffset(program, *pLanguage) : 0;
}

bool SetCLocale(int nLangId)
{
    const CLanguageInfo* pLanguage = FindLanguage(nLangId);
    if (!pLanguage)
        return false;
    // setlocale leaves the locale as it was when the name is not installed.
    if (!std::setlocale(LC_ALL, pLanguage->m_szLocale)) {
        qCDebug(lcTexts, "The locale %s is not installed; the C locale stays as it was",
                pLanguage->m_szLocale);
        return false;
    }
    return true;
}

int SelectLanguage(EProgram program)
{
    const int nLangId = CSettingsStore::ReadLanguage();
    // The result is not needed: without the installed locale the translated texts are still chosen
    // by their offset.
    if (program == EProgram::Tracelist)
        SetCLocale(nLangId);
    return LanguageOffset(program, nLangId);
}

} // namespace Twinora
