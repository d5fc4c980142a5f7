/*
 * Runs Leapframe's controller over a fake browser host and scripted prompts, so a test can drive
 * both windows with no real browser and no user. Construction loads the texts, then creates and
 * starts the controller. Open() waits for the two windows and keeps handles to them, so it has to
 * succeed before Window() is used. Answers are set in the prompts beforehand, and what was shown
 * is read back from them.
 */
#pragma once

// Leapframe's controller on the fake browser, with prompts a test answers: the pair made and
// both windows at hand.

#include "browser/fake/CFakeBrowserHost.h"
#include "browser/fake/CFakeBrowserWindow.h"
#include "common/CStringTable.h"
#include "leapframe/core/CIEEvents.h"
#include "leapframe/core/CVolleoDlg.h"
#include "leapframe/core/ILeapframePrompts.h"

#include <QList>
#include <QRect>
#include <QStringList>
#include <QTest>

#include <memory>

namespace Twinora::Test {

// Answers as told, and remembers what was shown.
class CScriptedPrompts final : public Leapframe::ILeapframePrompts
{
public:
    void RunCloseQuestion(Leapframe::CCloseQuestion& question) override
    {
        m_shown << QStringLiteral("question: ") + question.m_strMessage;
        // Copied before the answer is written, so it keeps the question as the controller posed
        // it.
        m_lastQuestion = question;
        question.m_nAnswer = m_nAnswer;
        question.m_bDontShowAgain = m_bTick;
    }
    void RunDisabledNotice(Leapframe::CDisabledNotice& notice) override
    {
        m_shown << QStringLiteral("notice: ") + notice.m_strMessage;
        notice.m_bDontShowAgain = m_bTick;
    }
    void ShowNewWindowNotice(const QString& strText) override
    {
        m_shown << QStringLiteral("new window: ") + strText;
    }
    void ShowStartFailure(const QString& strText) override
    {
        m_shown << QStringLiteral("failure: ") + strText;
    }

    int m_nAnswer = 0;
    int m_bTick = 0;
    QStringList m_shown;
    Leapframe::CCloseQuestion m_lastQuestion;
};

class CLeapframePair final
{
public:
    explicit CLeapframePair(QList<QRect> workAreas = {QRect(0, 0, 1280, 984), QRect(1280, 0, 1024, 768)},
                            int nLangOffset = 0)
        : m_workAreas(std::move(workAreas))
    {
        m_texts.Load(CStringTable::ResourceFolder(EProgram::Leapframe), EProgram::Leapframe);
        // The lambda reads m_workAreas at each call, so a test that changes the field changes what
        // the controller is told next.
        m_pDlg = std::make_unique<Leapframe::CVolleoDlg>(m_host, m_prompts, m_texts,
                                                         [this] { return m_workAreas; });
        m_pDlg->OnInitDialog(nLangOffset);
    }

    // Both windows reported and paired; their creation commands forgotten.
    bool Open()
    {
        if (!QTest::qWaitFor([&] { return m_host.Windows().size() == 2; }, 5000))
            return false;
        m_pWindows[0] = m_host.FakeWindow(m_host.Windows()[0]->Id());
        m_pWindows[1] = m_host.FakeWindow(m_host.Windows()[1]->Id());
        m_pWindows[0]->ClearCommands();
        m_pWindows[1]->ClearCommands();
        // Holds only if sink 0 is paired with the second window in the host's list, so windows and
        // sinks share one numbering.
        return m_pDlg->Sink(0)->GetOtherBrowser() == m_host.Windows()[1];
    }

    Browser::CFakeBrowserWindow& Window(int i) { return *m_pWindows[size_t(i)]; }

    Browser::CFakeBrowserHost m_host;
    CScriptedPrompts m_prompts;
    CStringTable m_texts;
    QList<QRect> m_workAreas;
    // Declared after the host, prompts, texts and work areas it is built on, so it is destroyed
    // before them.
    std::unique_ptr<Leapframe::CVolleoDlg> m_pDlg;
    std::shared_ptr<Browser::CFakeBrowserWindow> m_pWindows[2];
};

} // namespace Twinora::Test
