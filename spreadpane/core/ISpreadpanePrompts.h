#pragma once

#include <QPoint>
#include <QString>

namespace Twinora::Spreadpane {

// The answers of the close prompt: its two buttons (by their ids) or closed otherwise.
enum class ECloseChoice
{
    CloseAll = 6,
    CloseOne = 7,
    Cancel = 2,
};

// What the controller shows the user. The widgets implement it with the two prompts and the
// suite's message box; tests answer in place of the user. Never called inside a browser event.
class ISpreadpanePrompts
{
public:
    virtual ~ISpreadpanePrompts() = default;

    // The close prompt, centred on ptCentre. bChecked: its check box
    // ("Don't show this message again") when a button ended it.
    virtual ECloseChoice AskCloseChoice(const QPoint& ptCentre, bool& bChecked) = 0;
    // The exit notice, centred on ptCentre; bChecked: its check box.
    virtual void ShowExitNotice(const QPoint& ptCentre, bool& bChecked) = 0;
    // A failure the user should know of, in the browser's or the system's own words.
    virtual void ShowError(const QString& strError) = 0;

protected:
    ISpreadpanePrompts() = default;
    ISpreadpanePrompts(const ISpreadpanePrompts&) = default;
    ISpreadpanePrompts& operator=(const ISpreadpanePrompts&) = default;
};

} // namespace Twinora::Spreadpane
