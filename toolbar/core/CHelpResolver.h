#pragma once

#include <QString>

namespace Twinora::Toolbar {

// Where the suite's help is: share/twinora/help/<language>/ beside the executables' bin/ folder,
// one folder per language code (en, fr, …, zh_CN), each with index.html and a page for every
// program. The build puts a copy of the help in the same place beside its own bin/.
class CHelpResolver final
{
public:
    static constexpr const char* kIndexPage = "index.html";

    struct SHelpFile
    {
        // The page found; when none is, the file that was looked for last (the English page).
        QString m_strPath;
        bool m_bFound = false;
    };

    // strExecutableFolder: the folder of the running executable.
    static QString HelpFolder(const QString& strExecutableFolder);

    // The page in the language of code strLanguage, else the English one.
    static SHelpFile Resolve(const QString& strHelpFolder, const QString& strLanguage,
                             const QString& strPage = QLatin1StringView(kIndexPage));
};

} // namespace Twinora::Toolbar
