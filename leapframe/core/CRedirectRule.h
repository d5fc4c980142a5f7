#pragma once

#include "browser/BrowserTypes.h"

#include <QString>

namespace Twinora::Leapframe {

// What becomes of a link or a form the user activated with Ctrl in one of the two windows.
enum class ERedirect
{
    // Opens at the top of the other window, with its body and headers.
    Redirect,
    // Goes on in its own window, in its own frame or named target, as the user clicked it.
    Proceed,
    // The browser carries it out in its own window by itself: a form with a file chosen, whose
    // bytes only the browser holds (the layer submits it in place).
    InPlace,
    // Not a web address: never sent to the other window, and left to the browser.
    Ignore,
};

struct CRedirectDecision
{
    ERedirect m_eAction = ERedirect::Ignore;
    // For Redirect, the other window's command; for Proceed, the own window's.
    Browser::CNavigateRequest m_command;
};

// The rule of a Ctrl-click, without the windows: the top of a window always goes to the other
// window, a frame only when it names a target other than itself; nothing goes while a
// redirected page is still on its way (bRedirecting), so that it cannot bounce back.
class CRedirectRule final
{
public:
    static CRedirectDecision Decide(const Browser::CCtrlActivation& activation, bool bRedirecting);

    // http and https only. Script calls, files and the browser's own pages never go to the other
    // window, with or without parentheses.
    static bool IsWebAddress(const QString& strUrl);
    // The target names that mean the frame the link is in.
    static bool NamesOwnFrame(const QString& strTarget);
    // The command that carries the activation out in the window it came from.
    static Browser::CNavigateRequest OwnCommand(const Browser::CCtrlActivation& activation);
    // The command that carries it out at the top of the other window.
    static Browser::CNavigateRequest OtherCommand(const Browser::CCtrlActivation& activation);
};

} // namespace Twinora::Leapframe
