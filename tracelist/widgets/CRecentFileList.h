#pragma once

#include <QString>
#include <QStringList>

namespace Twinora {
class CSettingsStore;
} // namespace Twinora

namespace Twinora::Tracelist {

// The four lists opened or saved most recently, newest first, kept in the settings ("Recent
// File List", File1 to File4) so that they survive the program and other programs see them.
class CRecentFileList final
{
public:
    static constexpr int kSize = 4;

    void Load(const CSettingsStore& store);
    // The file goes to the top; a path already listed moves there (paths are compared as
    // absolute, cleaned paths).
    void Add(const QString& strPath, CSettingsStore& store);
    void Remove(const QString& strPath, CSettingsStore& store);

    const QStringList& Files() const { return m_files; }
    // The menu text of entry n: "&1 name", with any "&" of the path doubled.
    QString MenuText(int nIndex) const;

private:
    void Save(CSettingsStore& store) const;

    QStringList m_files;
};

} // namespace Twinora::Tracelist
