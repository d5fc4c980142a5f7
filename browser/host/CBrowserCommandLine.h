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

    // The addresses named on the host's command line: an http or https address (a bare host name
    // counts as one), a local file address, or a file's path (relative to strWorkingFolder).
    // Each comes back with its scheme, so that the browser never reads one as a flag, and only a
    // web page or a file ever reaches it. Empty with a message naming the argument when one is
    // anything else (another scheme, a script's address).
    static QStringList Addresses(const QStringList& arguments, const QString& strWorkingFolder,
                                 QString* pError);

    // The browser's arguments. startUrls: the addresses to open at start; none for no window.
    static QStringList Arguments(const QString& strProfile, bool bHeadless, const QStringList& startUrls,
                                 const SEnvironment& environment);
};

} // namespace Twinora::BrowserHost
