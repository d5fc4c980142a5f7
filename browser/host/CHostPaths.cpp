/*
 * Builds the paths of the host's socket and browser profile, prepares the two folders, and looks
 * for a process already using the profile. The methods share no state and work out the paths anew
 * on each call. The runtime folder is created and then checked, and refused if anything is off,
 * while the profile folder's mode is put right instead.
 */
#include "browser/host/CHostPaths.h"

#include "common/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Twinora::BrowserHost {

namespace {

// Reads errno, so it must be called before another system call can change it.
QString SystemError()
{
    return QString::fromLocal8Bit(strerror(errno));
}

// mkdir() with mode 0700 from the start: the umask can only take bits away.
bool MakePrivateFolder(const QString& strPath, QString* pError)
{
    const QByteArray path = QFile::encodeName(strPath);
    // An existing entry of whatever kind passes here; its type, owner and mode are left to the
    // caller. mkdir() makes the last folder of the path and fails when the one above is missing.
    if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        *pError = QStringLiteral("cannot make the folder %1: %2").arg(strPath, SystemError());
        return false;
    }
    return true;
}

} // namespace

QString CHostPaths::RuntimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/Quenrow-Twinora");
}

QString CHostPaths::SocketPath()
{
    return RuntimeFolder() + QStringLiteral("/browser.socket");
}

QString CHostPaths::ProfileFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Quenrow/Twinora/Browser");
}

// pError must not be null, as each failure writes its reason there.
bool CHostPaths::PrepareRuntimeFolder(QString* pError)
{
    const QString strFolder = RuntimeFolder();
    if (!MakePrivateFolder(strFolder, pError))
        return false;
    struct stat info = {};
    // lstat() does not follow a symbolic link, so a link to a folder fails the next check instead
    // of passing for its target.
    if (::lstat(QFile::encodeName(strFolder).constData(), &info) != 0) {
        *pError = QStringLiteral("cannot read %1: %2").arg(strFolder, SystemError());
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *pError = QStringLiteral("%1 is not a folder; refusing to serve the browser there").arg(strFolder);
        return false;
    }
    // Mode 0700 protects the folder from other users only if this user owns it.
    if (info.st_uid != ::geteuid()) {
        *pError = QStringLiteral("%1 belongs to another user (uid %2); refusing to serve the browser there")
                      .arg(strFolder)
                      .arg(info.st_uid);
        return false;
    }
    // The mask takes in the set-id and sticky bits, so 0755 is refused and 02700 as well. The
    // message shows four octal digits.
    if ((info.st_mode & 07777) != S_IRWXU) {
        *pError = QStringLiteral("%1 has mode %2 instead of 0700; refusing to serve the browser there")
                      .arg(strFolder)
                      .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return false;
    }
    return true;
}

bool CHostPaths::PrepareProfileFolder(QString* pError)
{
    const QString strFolder = ProfileFolder();
    // The suite's data folder, private as the history files in it are.
    if (DataFolder(pError).isEmpty())
        return false;
    if (!MakePrivateFolder(strFolder, pError))
        return false;
    // mkdir() leaves the mode of an existing folder alone, so it is set here each time.
    if (::chmod(QFile::encodeName(strFolder).constData(), S_IRWXU) != 0) {
        *pError = QStringLiteral("cannot make %1 private: %2").arg(strFolder, SystemError());
        return false;
    }
    return true;
}

// Returns the first match in /proc, or 0 when none is found.
qint64 CHostPaths::ProfileBusyWith()
{
    // Any process started with our --user-data-dir, the browser itself or one of its helpers.
    // Its lock file alone would not do: a browser still starting up has not made it yet.
    const QByteArray flag = "--user-data-dir=" + QFile::encodeName(ProfileFolder());
    const qint64 nSelf = QCoreApplication::applicationPid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& strEntry : entries) {
        bool bNumber = false;
        const qint64 nPid = strEntry.toLongLong(&bNumber);
        if (!bNumber || nPid == nSelf)
            continue;
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(nPid));
        // The process may have ended since the listing, or may not be readable; it is skipped.
        if (!commandLine.open(QIODevice::ReadOnly))
            continue;
        // A zombie's command line is empty.
        const QList<QByteArray> arguments = commandLine.readAll().split('\0');
        // Compares whole arguments, so a profile path that merely begins with ours does not match.
        if (arguments.contains(flag))
            return nPid;
    }
    return 0;
}

} // namespace Twinora::BrowserHost
