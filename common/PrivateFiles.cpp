/*
 * Creates the suite's private data folder and guards the reading and replacing of files by looking
 * at what a path really names. Reading goes through OpenRegularFile, which checks type and size
 * and hands over a descriptor; ReadRegularFile then takes in the bytes and closes it. Failures are
 * reported as a return value plus a short text for the user.
 */
#include "common/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Twinora {

namespace {

// Why a file that is not a regular one is refused, in a few words.
QString NotRegular(mode_t nMode)
{
    const char* szKind = S_ISDIR(nMode)    ? "a folder"
                         : S_ISFIFO(nMode) ? "a FIFO"
                         : S_ISCHR(nMode)  ? "a character device"
                         : S_ISBLK(nMode)  ? "a block device"
                         : S_ISSOCK(nMode) ? "a socket"
                                           : nullptr;
    return szKind != nullptr ? QStringLiteral("it is %1, not a regular file").arg(QLatin1StringView(szKind))
                             : QStringLiteral("it is not a regular file");
}

QString TooLarge(qint64 nSize, qint64 nMaxSize)
{
    return QStringLiteral("it is too large to read (%1 bytes; at most %2 can be held here)")
        .arg(nSize)
        .arg(nMaxSize);
}

// A folder of the suite's own, made private when this call makes it.
bool MakeOwnFolder(const QString& strPath, QString& strError)
{
    const QByteArray path8 = QFile::encodeName(strPath);
    // mkdir makes one level only, so the parent has to exist already.
    if (::mkdir(path8.constData(), S_IRWXU) == 0) {
        // Whatever the umask says: the folder holds a browsing history.
        ::chmod(path8.constData(), S_IRWXU);
        return true;
    }
    // Saved at once, because the stat below may overwrite errno.
    const int nErrno = errno;
    struct stat info = {};
    // An existing folder is accepted with its mode unchanged; stat follows links, so a link to a
    // folder counts too.
    if (nErrno == EEXIST && ::stat(path8.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return true;
    strError =
        QStringLiteral("cannot make the folder %1: %2")
            .arg(strPath, nErrno == EEXIST ? QStringLiteral("something that is not a folder has that name")
                                           : SystemErrorText(nErrno));
    return false;
}

} // namespace

QString SystemErrorText(int nErrno)
{
    return qt_error_string(nErrno);
}

// Builds the path from the outside in: the base folder, the vendor folder, then the suite's own.
// The first step that fails sets strError and leaves strFolder empty, which skips the rest. On
// success pError receives an empty text, so an old message does not linger there.
QString DataFolder(QString* pError)
{
    QString strError;
    const QString strBase = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QString strFolder;
    if (strBase.isEmpty())
        strError = QStringLiteral("there is no folder for the user's data");
    else if (!QDir().mkpath(strBase))
        strError = QStringLiteral("cannot make the folder %1").arg(strBase);
    else if (const QString strVendor = strBase + QStringLiteral("/Quenrow");
             MakeOwnFolder(strVendor, strError))
        strFolder = strVendor + QStringLiteral("/Twinora");
    if (!strFolder.isEmpty() && !MakeOwnFolder(strFolder, strError))
        strFolder.clear();
    if (pError != nullptr)
        *pError = strError;
    return strFolder;
}

qint64 MaxReadableSize()
{
    const long nPages = ::sysconf(_SC_PHYS_PAGES);
    const long nPageSize = ::sysconf(_SC_PAGESIZE);
    // With 8 GiB of memory this gives 4 GiB; an address space limit of 2 GiB then lowers it to 1
    // GiB. When the system does not tell its memory size, 1 GiB is the starting value.
    qint64 nMax = nPages > 0 && nPageSize > 0 ? qint64(nPages) * nPageSize / 2 : qint64(1) << 30;
    for (const int nLimit : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit limit = {};
        if (::getrlimit(nLimit, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            nMax = std::min<qint64>(nMax, static_cast<qint64>(limit.rlim_cur / 2));
    }
    // Half of what qsizetype holds, so that adding one byte or doubling the buffer in
    // ReadRegularFile cannot overflow under this limit.
    return std::min<qint64>(nMax, std::numeric_limits<qsizetype>::max() / 2);
}

// On success the caller owns the descriptor and has to close it; on failure nothing stays open.
int OpenRegularFile(const QString& strPath, QString& strError, qint64 nMaxSize)
{
    const QByteArray path8 = QFile::encodeName(strPath);
    struct stat info = {};
    // Looked at before it is opened: opening some devices does something by itself.
    if (::stat(path8.constData(), &info) != 0) {
        strError = SystemErrorText(errno);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        strError = NotRegular(info.st_mode);
        return -1;
    }
    // O_NONBLOCK: the name may be swapped for a FIFO between the look and the open.
    const int nFile = ::open(path8.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (nFile < 0) {
        strError = SystemErrorText(errno);
        return -1;
    }
    // The text is built before the lambda runs, so errno is read before close can change it.
    const auto fail = [nFile, &strError](const QString& strWhy) {
        ::close(nFile);
        strError = strWhy;
        return -1;
    };
    // Checks again on the descriptor: this is the file that was actually opened, whatever the name
    // stood for at the first look.
    if (::fstat(nFile, &info) != 0)
        return fail(SystemErrorText(errno));
    if (!S_ISREG(info.st_mode))
        return fail(NotRegular(info.st_mode));
    if (info.st_size > nMaxSize)
        return fail(TooLarge(info.st_size, nMaxSize));
    // O_NONBLOCK was wanted for the open alone; callers get a descriptor with ordinary blocking
    // reads.
    const int nFlags = ::fcntl(nFile, F_GETFL);
    if (nFlags >= 0)
        ::fcntl(nFile, F_SETFL, nFlags & ~O_NONBLOCK);
    return nFile;
}

// bytes is assigned only at the very end, so on failure it keeps what the caller had in it.
bool ReadRegularFile(const QString& strPath, QByteArray& bytes, QString& strError, qint64 nMaxSize)
{
    const int nFile = OpenRegularFile(strPath, strError, nMaxSize);
    if (nFile < 0)
        return false;
    struct stat info = {};
    ::fstat(nFile, &info);
    // The size only sets the first buffer; the loop reads until the end of the file, even if that
    // comes earlier or later than the size said.
    QByteArray read;
    qint64 nUsed = 0;
    bool bOk = true;
    try {
        // One byte more than its size, so that a file that grows while it is read is noticed.
        read.resize(static_cast<qsizetype>(info.st_size) + 1);
        while (bOk) {
            // A full buffer means the file may go on. With a size of 100 and a limit of 150 the
            // buffer grows from 101 to 151 bytes; once 151 are filled the file is over the limit
            // and is refused. The one byte above the limit is what tells a file of exactly 150
            // bytes from a longer one.
            if (nUsed == read.size()) {
                if (nUsed > nMaxSize) {
                    strError = TooLarge(nUsed, nMaxSize);
                    bOk = false;
                    break;
                }
                read.resize(std::min<qint64>(nMaxSize + 1, nUsed * 2));
            }
            const ssize_t nRead =
                ::read(nFile, read.data() + nUsed, static_cast<std::size_t>(read.size() - nUsed));
            // A signal interrupted the read before it delivered anything, so the same read is
            // tried again.
            if (nRead < 0 && errno == EINTR)
                continue;
            if (nRead < 0) {
                strError = SystemErrorText(errno);
                bOk = false;
            } else if (nRead == 0) {
                break;
            } else {
                nUsed += nRead;
            }
        }
    } catch (const std::bad_alloc&) {
        // Caught here rather than passed on, so that the descriptor is still closed below.
        strError = QStringLiteral("there is not enough memory to read it (%1 bytes)").arg(info.st_size);
        bOk = false;
    }
    ::close(nFile);
    if (!bOk)
        return false;
    read.truncate(static_cast<qsizetype>(nUsed));
    bytes = std::move(read);
    return true;
}

// strError is written only on refusal. stat looks at a link's target, so a link to a device is
// refused like the device itself.
bool IsReplaceableOutput(const QString& strPath, QString& strError)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(strPath).constData(), &info) != 0)
        return true;
    if (S_ISREG(info.st_mode))
        return true;
    strError = NotRegular(info.st_mode);
    return false;
}

bool IsSameFile(const QString& strFirst, const QString& strSecond)
{
    struct stat first = {};
    struct stat second = {};
    // Both lookups have to succeed before anything is compared, so two missing paths are not taken
    // for the same file. Two hard links to one file are.
    return ::stat(QFile::encodeName(strFirst).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(strSecond).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace Twinora
