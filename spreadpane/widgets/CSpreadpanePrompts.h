#pragma once

#include "spreadpane/core/ISpreadpanePrompts.h"

namespace Twinora {
class CStringTable;
}

namespace Twinora::Spreadpane {

// The controller's prompts as the user sees them: the two closing prompts, and a message box
// for a failure, all in the chosen language.
class CSpreadpanePrompts final : public ISpreadpanePrompts
{
public:
    CSpreadpanePrompts(const CStringTable& texts, int nLangOffset);

    ECloseChoice AskCloseChoice(const QPoint& ptCentre, bool& bChecked) override;
    void ShowExitNotice(const QPoint& ptCentre, bool& bChecked) override;
    void ShowError(const QString& strError) override;

private:
    const CStringTable& m_texts;
    int m_nLangOffset = 0;
};

} // namespace Twinora::Spreadpane
