/*
 * Runs the two closing prompts as local dialogs that block until they end, then turns their state
 * into a return value and bChecked. The string table is held by reference, so it must outlive this
 * object.
 */
#include "spreadpane/widgets/CSpreadpanePrompts.h"

#include "common/CStringTable.h"
#include "common/widgets/CMessageBox.h"
#include "spreadpane/widgets/CCloseChoiceDlg.h"
#include "spreadpane/widgets/CExitNoticeDlg.h"

namespace Twinora::Spreadpane {

CSpreadpanePrompts::CSpreadpanePrompts(const CStringTable& texts, int nLangOffset)
    : m_texts(texts), m_nLangOffset(nLangOffset)
{
    CMessageBox::SetButtonText(QMessageBox::Ok, m_texts.LoadString(2001 + m_nLangOffset));
}

ECloseChoice CSpreadpanePrompts::AskCloseChoice(const QPoint& ptCentre, bool& bChecked)
{
    CCloseChoiceDlg dlg(ptCentre, m_texts, m_nLangOffset);
    const int nResult = dlg.exec();
    bChecked = dlg.m_bDontShowAgain;
    if (nResult == CCloseChoiceDlg::kCloseAll)
        return ECloseChoice::CloseAll;
    if (nResult == CCloseChoiceDlg::kCloseOne)
        return ECloseChoice::CloseOne;
    // Neither button was used: Escape, for one, gives QDialog::Rejected, which is 0 and so differs
    // from kCloseAll (6) and kCloseOne (7).
    return ECloseChoice::Cancel;
}

void CSpreadpanePrompts::ShowExitNotice(const QPoint& ptCentre, bool& bChecked)
{
    CExitNoticeDlg dlg(ptCentre, m_texts, m_nLangOffset);
    dlg.exec();
    bChecked = dlg.DontShowAgain();
}

void CSpreadpanePrompts::ShowError(const QString& strError)
{
    CMessageBox::Warning(nullptr, m_texts.LoadString(2005 + m_nLangOffset), strError);
}

} // namespace Twinora::Spreadpane
