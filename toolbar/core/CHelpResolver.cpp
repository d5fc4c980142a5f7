#include "toolbar/core/CHelpResolver.h"

#include <QDir>
#include <QFileInfo>

namespace Twinora::Toolbar {

namespace {
const QString kEnglish = QStringLiteral("en");
}

QString CHelpResolver::HelpFolder(const QString& strExecutableFolder)
{
    return QDir::cleanPath(strExecutableFolder + QStringLiteral("/../share/twinora/help"));
}

CHelpResolver::SHelpFile CHelpResolver::Resolve(const QString& strHelpFolder, const QString& strLanguage,
                                                const QString& strPage)
{
    SHelpFile file;
    // A code or page that is not one plain name never reaches outside the help folder.
    const auto isPlainName = [](const QString& strName) {
        return !strName.isEmpty() && !strName.contains(u'/') && strName != u"." && strName != u"..";
    };
    if (!isPlainName(strPage))
        return file;
    QStringList languages;
    if (isPlainName(strLanguage) && strLanguage != kEnglish)
        languages.append(strLanguage);
    languages.append(kEnglish);
    const QDir folder(strHelpFolder);
    for (const QString& strCode : languages) {
        file.m_strPath = QDir::cleanPath(folder.filePath(strCode + u'/' + strPage));
        if (QFileInfo(file.m_strPath).isFile()) {
            file.m_bFound = true;
            return file;
        }
    }
    // Not found: the English page, which every installation has, is the one named.
    return file;
}

} // namespace Twinora::Toolbar
