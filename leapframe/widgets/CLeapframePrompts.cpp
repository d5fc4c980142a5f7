/*
 * Copies each request's texts into a modal dialog that lives for one call, then copies the user's
 * answer back into the same request object, where the caller finds it on return. The two notices
 * hand their text to a message box and bring nothing back.
 */
#include "leapframe/widgets/CLeapframePrompts.h"

#include "common/widgets/CMessageBox.h"
#include "leapframe/core/LeapframeTexts.h"
#include "leapframe/widgets/CCloseQuestionDlg.h"
#include "leapframe/widgets/CDisabledNoticeDlg.h"

namespace Twinora::Leapframe {

void CLeapframePrompts::RunCloseQuestion(CCloseQuestion& question)
{
    CCloseQuestionDlg dlg;
    dlg.m_strMessage = question.m_strMessage;
    dlg.m_strCheckLabel = question.m_strCheckLabel;
    dlg.m_strYes = question.m_strYes;
    dlg.m_strNo = question.m_strNo;
    question.m_nAnswer = dlg.DoModal();
    question.m_bDontShowAgain = dlg.m_bDontShowAgain;
}

void CLeapframePrompts::RunDisabledNotice(CDisabledNotice& notice)
{
    CDisabledNoticeDlg dlg;
    dlg.m_strMessage = notice.m_strMessage;
    dlg.m_strCheckLabel = notice.m_strCheckLabel;
    dlg.m_strOk = notice.m_strOk;
    // The result is dropped: however the dialog is closed, the state of m_bDontShowAgain is copied
    // back.
    dlg.DoModal();
    notice.m_bDontShowAgain = dlg.m_bDontShowAgain;
}

void CLeapframePrompts::ShowNewWindowNotice(const QString& strText)
{
    CMessageBox::Information(nullptr, QString::fromLatin1(kProductName), strText);
}

void CLeapframePrompts::ShowStartFailure(const QString& strText)
{
    CMessageBox::Warning(nullptr, QString::fromLatin1(kProductName), strText);
}

} // namespace Twinora::Leapframe
