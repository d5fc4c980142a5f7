/*
 * Starts the options program and saves its values. InitInstance must run before Run, since it
 * loads the texts and values and makes the sheet that Run shows. The sheet gets SaveAllOptions as
 * its saver, which collects the values from the pages before storing them.
 */
#include "options/widgets/COptionsApp.h"

#include "common/CSettingsStore.h"
#include "common/Languages.h"
#include "common/Logging.h"
#include "common/widgets/CMessageBox.h"
#include "common/widgets/QtTranslations.h"
#include "options/widgets/CpsOptions.h"
#include "options/widgets/OptionsTextIds.h"

namespace Twinora::Options {

// Both are defined here, where CpsOptions is a complete type, because unique_ptr needs that to
// delete the sheet.
COptionsApp::COptionsApp() = default;
COptionsApp::~COptionsApp() = default;

void COptionsApp::InitInstance()
{
    m_nLanguage = CSettingsStore::ReadLanguage();
    m_nLangOffset = LanguageOffset(EProgram::Options, m_nLanguage);
    // Qt's own texts (the colour chooser, a text field's menu) in the same language.
    InstallQtTranslations(m_nLanguage);
    // A failed load is logged and the start goes on.
    if (!m_texts.Load(CStringTable::ResourceFolder(EProgram::Options), EProgram::Options))
        qCWarning(lcOptions, "%s", qUtf8Printable(m_texts.errorString()));
    CMessageBox::SetButtonTexts(m_texts, m_nLangOffset, TextIds::kOk, TextIds::kCancel, TextIds::kYes,
                                TextIds::kNo);

    m_values = ReadAllOptions(CSettingsStore());
    m_pSheet = std::make_unique<CpsOptions>(m_texts.LoadString(TextIds::kCaption + m_nLangOffset), m_texts,
                                            m_nLangOffset);
    m_pSheet->SetValues(m_values);
    m_pSheet->SetSaver([this] { SaveAllOptions(); });
}

int COptionsApp::Run()
{
    // OK has saved by then, once; Cancel saves nothing.
    m_pSheet->exec();
    return 0;
}

void COptionsApp::SaveAllOptions()
{
    m_pSheet->GetValues(m_values);
    CSettingsStore store;
    // Qualified, because the member of the same name hides the free function.
    Options::SaveAllOptions(store, m_values);
}

} // namespace Twinora::Options
