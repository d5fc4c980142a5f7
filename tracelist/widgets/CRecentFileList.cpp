#include "tracelist/widgets/CRecentFileList.h"

#include "common/CSettingsStore.h"

#include <QDir>
#include <QFileInfo>

namespace Twinora::Tracelist {

namespace {

QString CleanPath(const QString& strPath)
{
    return QDir::cleanPath(QFileInfo(strPath).absoluteFilePath());
}

} // namespace

void CRecentFileList::Load(const CSettingsStore& store)
{
    m_files.clear();
    for (const CStringKey* pKey : Keys::RecentFiles::kFiles) {
        const QString strPath = store.GetProfileString(*pKey);
        if (strPath.isEmpty())
            continue;
        // A hand-edited list may hold repeats: each file is listed once.
        const QString strClean = CleanPath(strPath);
        if (!m_files.contains(strClean))
            m_files << strClean;
    }
}

void CRecentFileList::Add(const QString& strPath, CSettingsStore& store)
{
    const QString strClean = CleanPath(strPath);
    m_files.removeAll(strClean);
    m_files.prepend(strClean);
    while (m_files.size() > kSize)
        m_files.removeLast();
    Save(store);
}

void CRecentFileList::Remove(const QString& strPath, CSettingsStore& store)
{
    if (m_files.removeAll(CleanPath(strPath)) > 0)
        Save(store);
}

QString CRecentFileList::MenuText(int nIndex) const
{
    QString strPath = QDir::toNativeSeparators(m_files.value(nIndex));
    // Long paths keep their beginning and their file name.
    constexpr qsizetype kMaxLength = 60;
    if (strPath.size() > kMaxLength) {
        const QString strName = QFileInfo(strPath).fileName();
        const qsizetype nHead = std::max<qsizetype>(3, kMaxLength - strName.size() - 4);
        strPath = strPath.left(nHead) + QStringLiteral(".../") + strName;
    }
    strPath.replace(u'&', QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(nIndex + 1).arg(strPath);
}

void CRecentFileList::Save(CSettingsStore& store) const
{
    for (int i = 0; i < kSize; ++i)
        store.WriteProfileString(*Keys::RecentFiles::kFiles[i], m_files.value(i));
}

} // namespace Twinora::Tracelist
