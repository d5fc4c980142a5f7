#pragma once

#include <QString>
#include <QStringList>

namespace Twinora::BrowserHost {

// How the host starts the browser: which executable, with which flags.
class CBrowserCommandLine final
{
public:
    // What the flags depend on besides the caller's wishes; read from the process by Current().
    struct SEnvironment
    {
        bool bRoot = false;
        bool bWayland = false;
        static SEnvironment Current();
    };

    // Looked for on PATH, in this order, when the setting names no executable.
    static QStringList Candidates();

    // The setting Browser/Executable when not empty (a name on PATH or a path), else the first
    // candidate on PATH. Empty with a message naming what was looked for when there is none.
    static QString FindExecutable(QString* pError);

    // The address a new window opens on: the setting Browser/HomePage when it holds a usable
    // address, else the suite's start page (about:blank for now). Always with a scheme, so that
    // the browser never reads it as a flag.
    static QString HomePage();

    // What "twinora-browser ADDRESS" opens: an http, https or file address as it is, or an
    // existing file as its file address. Empty for anything else (another scheme, a
    // non-existent path), so that only a web page or a file ever reaches the browser.
    static QString AddressToOpen(const QString& strArgument);

    // The browser's arguments. strStartUrl: the address of a window to open at start; empty for none.
    static QStringList Arguments(const QString& strProfile, bool bHeadless, const QString& strStartUrl,
                                 const SEnvironment& environment);
};

} // namespace Twinora::BrowserHost
