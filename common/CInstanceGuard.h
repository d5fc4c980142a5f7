#pragma once

#include <QString>

namespace Twinora {

// Keeps a second copy of a program from starting: a per-user lock named after the program's
// guard name, taken in main() before the application object exists. The lock is an flock() on
// <folder>/<name>.lock, so the kernel lets it go when the holder ends in any way (a crash or a
// kill included) and a stale file never blocks a later start.
class CInstanceGuard final
{
public:
    static constexpr const char* kTracelistName = "{917EE60B-23A1-4270-882C-0F05556E68BA}";
    static constexpr const char* kToolbarName = "{05CA3573-B449-4e0b-83F5-7FD612E378E9}";

    // Takes the lock in strFolder (the user's runtime folder when empty).
    explicit CInstanceGuard(const QString& strName, const QString& strFolder = {});
    ~CInstanceGuard();
    CInstanceGuard(const CInstanceGuard&) = delete;
    CInstanceGuard& operator=(const CInstanceGuard&) = delete;

    // True when another copy holds the lock: this copy opens no window of its own (Tracelist's
    // asks the running one to come to the front). A lock that could not be made at all (no
    // folder, no rights) does not stop the program.
    bool AlreadyExists() const { return m_bAlreadyExists; }

    QString LockFileName() const { return m_strFileName; }

    // $XDG_RUNTIME_DIR, or Qt's per-user fallback for it.
    static QString DefaultFolder();

private:
    QString m_strFileName;
    int m_nFd = -1;
    bool m_bAlreadyExists = false;
};

} // namespace Twinora
