/*
 * Derives one lock name per history file from its resolved path, and hands the lock to the caller
 * as a guard to own, or null when that name is already taken.
 */
#include "tracelist/core/document/CHistoryFileLock.h"

#include "common/CInstanceGuard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace Twinora::Tracelist {

QString CHistoryFileLock::CanonicalPath(const QString& strPath)
{
    QFileInfo info(strPath);
    // Empty when the file does not exist, which leads to the steps below.
    if (const QString strCanonical = info.canonicalFilePath(); !strCanonical.isEmpty())
        return strCanonical;
    // A link to a file not made yet names that file.
    for (int nLinks = 0; info.isSymLink() && nLinks < 40; ++nLinks)
        info = QFileInfo(info.symLinkTarget());
    // The folder is resolved on its own; if it is missing too, the path is only made absolute and
    // cleaned.
    const QString strFolder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return strFolder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                               : QDir(strFolder).filePath(info.fileName());
}

QString CHistoryFileLock::LockName(const QString& strPath)
{
    // The hex digest has a fixed length and no slashes, whatever the path.
    return QStringLiteral("Tracelist-") +
           QString::fromLatin1(
               QCryptographicHash::hash(CanonicalPath(strPath).toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::unique_ptr<CInstanceGuard> CHistoryFileLock::Take(const QString& strPath)
{
    auto pGuard = std::make_unique<CInstanceGuard>(LockName(strPath));
    if (pGuard->AlreadyExists())
        return nullptr;
    return pGuard;
}

} // namespace Twinora::Tracelist
