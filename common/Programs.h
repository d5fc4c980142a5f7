#pragma once

#include <QLatin1StringView>
#include <QString>

namespace Twinora {

// The five programs of the suite. Several shared tables (language offsets, string tables, default
// values) differ by program, so the program is passed wherever that matters.
enum class EProgram
{
    Tracelist,
    Spreadpane,
    Leapframe,
    Options,
    Toolbar,
};

// The folder name of the program's resources and the last part of its logging category.
QLatin1StringView ProgramResourceName(EProgram program);

// Another executable of the suite (a program, the browser host): the file next to the running
// executable, else the first executable of that name in a folder of PATH. Only absolute PATH
// entries count, so that an empty or relative entry never starts a file of the current folder.
// Empty when there is none.
QString FindSiblingProgram(const QString& strName);
// The same lookup from a given folder and PATH value (the running executable's folder and the
// process's PATH for FindSiblingProgram).
QString FindProgram(const QString& strName, const QString& strBesideFolder, const QString& strPath);

} // namespace Twinora
