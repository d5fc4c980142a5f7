#pragma once

#include <QString>

namespace Twinora::BrowserHost {

// Where the browser host keeps its things: the runtime folder with the socket and the host's
// lock, and the browser's profile. Both folders are private to the user (mode 0700).
class CHostPaths final
{
public:
    // $XDG_RUNTIME_DIR/Quenrow-Twinora
    static QString RuntimeFolder();
    // <runtime folder>/browser.socket
    static QString SocketPath();
    // The instance guard's name for the host; its lock lives in the runtime folder.
    static QString LockName() { return QStringLiteral("browser"); }
    // $XDG_DATA_HOME/Quenrow/Twinora/Browser
    static QString ProfileFolder();

    // Makes the runtime folder when missing. False with a reason when it exists but is not a
    // directory of this user's with mode 0700: then someone else could reach the socket, and
    // the host must not serve there.
    static bool PrepareRuntimeFolder(QString* pError);
    // Makes the profile folder when missing and keeps it at mode 0700.
    static bool PrepareProfileFolder(QString* pError);
    // The process id of a browser still running on the profile, or 0.
    // After a host has died outright its browser lingers a moment, and a browser started on the
    // same profile meanwhile would give up at once.
    static qint64 ProfileBusyWith();
};

} // namespace Twinora::BrowserHost
