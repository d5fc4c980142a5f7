#pragma once

#include <QString>

namespace Twinora::Leapframe {

// The closing question: its texts in, the answer (1 Yes, 0 No) and the check box out.
struct CCloseQuestion
{
    QString m_strMessage;
    QString m_strCheckLabel;
    QString m_strYes;
    QString m_strNo;
    int m_nAnswer = 0;
    int m_bDontShowAgain = 0;
};

// The notice that Leapframe is now disabled.
struct CDisabledNotice
{
    QString m_strMessage;
    QString m_strCheckLabel;
    QString m_strOk;
    int m_bDontShowAgain = 0;
};

// What Leapframe asks and tells the user. The widgets show dialogs; tests script the answers.
class ILeapframePrompts
{
public:
    virtual ~ILeapframePrompts() = default;
    // Modal: returns once the user has answered.
    virtual void RunCloseQuestion(CCloseQuestion& question) = 0;
    virtual void RunDisabledNotice(CDisabledNotice& notice) = 0;
    // A page opened a window of its own; Leapframe goes on with its two.
    virtual void ShowNewWindowNotice(const QString& strText) = 0;
    // The pair cannot be made (no browser, say).
    virtual void ShowStartFailure(const QString& strText) = 0;

protected:
    ILeapframePrompts() = default;
    ILeapframePrompts(const ILeapframePrompts&) = default;
    ILeapframePrompts& operator=(const ILeapframePrompts&) = default;
};

} // namespace Twinora::Leapframe
