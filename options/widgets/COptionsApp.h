#pragma once

#include "common/CStringTable.h"
#include "options/core/COptionsValues.h"

#include <memory>

namespace Twinora::Options {

class CpsOptions;

// Twinora Options: reads every value of the three pages at start, runs the sheet, and saves
// them all at OK or Apply (SaveAllOptions). Cancel writes nothing; the two dialogs of the
// Tracelist page save on their own.
class COptionsApp final
{
public:
    COptionsApp();
    ~COptionsApp();
    COptionsApp(const COptionsApp&) = delete;
    COptionsApp& operator=(const COptionsApp&) = delete;

    // The language, the texts and the values; the sheet is made, not shown.
    void InitInstance();
    // Runs the sheet modally; returns when it closes.
    int Run();

    // The pages' values into the application's, then all of them into the store.
    void SaveAllOptions();

    CpsOptions* Sheet() const { return m_pSheet.get(); }
    const CStringTable& Texts() const { return m_texts; }
    int LangOffset() const { return m_nLangOffset; }

private:
    std::unique_ptr<CpsOptions> m_pSheet;
    int m_nLanguage = 1033;
    int m_nLangOffset = 0;
    SOptionsValues m_values;
    CStringTable m_texts;
};

} // namespace Twinora::Options
