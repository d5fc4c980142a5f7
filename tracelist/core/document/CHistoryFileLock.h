#pragma once

#include <QString>

#include <memory>

namespace Twinora {
class CInstanceGuard;
} // namespace Twinora

namespace Twinora::Tracelist {

// One writer per history file other than the default one (whose writer holds the window's
// instance guard): a recorder, or a window with a list of the user's own, holds the lock of the
// file it writes for as long as it writes it. The lock is named after the file's one true path
// (its inode would not do: every save puts a new file in its place), so another spelling of the
// same file, through ".." or a link, meets the same lock.
class CHistoryFileLock final
{
public:
    // The path with every link and ".." resolved, also for a file not made yet.
    static QString CanonicalPath(const QString& strPath);
    // The name of the lock of the file at strPath.
    static QString LockName(const QString& strPath);
    // Takes the lock of the file at strPath; null when another writer holds it.
    static std::unique_ptr<CInstanceGuard> Take(const QString& strPath);

private:
    CHistoryFileLock() = delete;
};

} // namespace Twinora::Tracelist
