#include "common/CInstanceGuard.h"

#include "common/Logging.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Twinora {

QString CInstanceGuard::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

CInstanceGuard::CInstanceGuard(const QString& strName, const QString& strFolder)
{
    const QString strDir = strFolder.isEmpty() ? DefaultFolder() : strFolder;
    m_strFileName = QDir(strDir).filePath(strName + QStringLiteral(".lock"));

    // O_CLOEXEC: a browser or program started from here must not inherit the lock and hold it
    // after this copy has ended.
    m_nFd = ::open(QFile::encodeName(m_strFileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_nFd < 0) {
        qCWarning(lcInstance, "Cannot open the instance lock %s: %s", qUtf8Printable(m_strFileName),
                  strerror(errno));
        return;
    }
    int nResult = 0;
    do {
        nResult = ::flock(m_nFd, LOCK_EX | LOCK_NB);
    } while (nResult != 0 && errno == EINTR);
    if (nResult == 0)
        return;
    m_bAlreadyExists = errno == EWOULDBLOCK;
    if (!m_bAlreadyExists)
        qCWarning(lcInstance, "Cannot take the instance lock %s: %s", qUtf8Printable(m_strFileName),
                  strerror(errno));
    ::close(m_nFd);
    m_nFd = -1;
}

CInstanceGuard::~CInstanceGuard()
{
    // The file stays: removing it would let a third copy lock a new file while a second one
    // still waits on the old one. Closing releases the lock.
    if (m_nFd >= 0)
        ::close(m_nFd);
}

} // namespace Twinora
