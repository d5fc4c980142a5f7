/*
 * Test double whose public fields are both script and log: a test sets the reply fields before the
 * code under test prompts, then reads the counters and lists afterwards.
 */
#pragma once

#include "spreadpane/core/ISpreadpanePrompts.h"

#include <QList>
#include <QPoint>
#include <QStringList>

namespace Twinora::Spreadpane::Test {

// Answers Spreadpane's prompts in place of the user and keeps what was shown.
class CScriptedPrompts final : public ISpreadpanePrompts
{
public:
    ECloseChoice AskCloseChoice(const QPoint& ptCentre, bool& bChecked) override
    {
        m_centres.append(ptCentre);
        ++m_nCloseChoices;
        // Overwrites whatever the caller passed in; the incoming state is not recorded.
        bChecked = m_bCloseChecked;
        return m_eChoice;
    }
    void ShowExitNotice(const QPoint& ptCentre, bool& bChecked) override
    {
        m_centres.append(ptCentre);
        ++m_nExitNotices;
        bChecked = m_bNoticeChecked;
    }
    void ShowError(const QString& strError) override { m_errors.append(strError); }

    ECloseChoice m_eChoice = ECloseChoice::CloseOne;
    bool m_bCloseChecked = false;
    bool m_bNoticeChecked = false;
    int m_nCloseChoices = 0;
    int m_nExitNotices = 0;
    QStringList m_errors;
    // Shared by both prompts in call order: one close choice, then one exit notice, leaves two
    // entries; errors add none.
    QList<QPoint> m_centres;
};

} // namespace Twinora::Spreadpane::Test
