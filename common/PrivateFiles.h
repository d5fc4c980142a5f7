#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace Twinora {

// The checks every program makes before it trusts a path with the user's data: an input is read
// only when it is a regular file that fits in memory (a FIFO or a device would block the program
// or feed it without end), an output replaces only a regular file (never a device or a FIFO that
// happens to carry the name), and what the suite creates for itself is the user's alone.

// A file the suite creates: a browsing history is as private as the browser's profile.
inline constexpr QFileDevice::Permissions kPrivateFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// $XDG_DATA_HOME/Quenrow/Twinora, made (mode 0700, and so any folder made on the way) when it is
// missing; an existing folder keeps the mode it has. Empty, with strError, when it cannot be made.
QString DataFolder(QString* pError = nullptr);

// The largest input read into memory whole: half of the machine's memory (the bytes read and what
// they are parsed into are both held), and no more than the process may map.
qint64 MaxReadableSize();

// Opens strPath for reading, links followed, only when it is a regular file of at most nMaxSize
// bytes; never blocks on a FIFO or a device. The descriptor (close-on-exec, blocking again) or
// -1, with strError saying why in a few words ("it is a FIFO, not a regular file").
int OpenRegularFile(const QString& strPath, QString& strError, qint64 nMaxSize = MaxReadableSize());
// The whole of a regular file, as OpenRegularFile allows it.
bool ReadRegularFile(const QString& strPath, QByteArray& bytes, QString& strError,
                     qint64 nMaxSize = MaxReadableSize());

// Whether strPath may be replaced by a new file: it does not exist, or it is a regular file
// (links followed). strError says why not.
bool IsReplaceableOutput(const QString& strPath, QString& strError);
// Whether both paths name one existing file (device and inode, links followed).
bool IsSameFile(const QString& strFirst, const QString& strSecond);

// The system's text for an errno, as strerror gives it.
QString SystemErrorText(int nErrno);

} // namespace Twinora
