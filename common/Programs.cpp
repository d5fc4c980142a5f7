/*
 * Names each program's resources and finds the suite's other executables. FindSiblingProgram only
 * supplies the running program's folder and PATH; the search itself is in FindProgram, which
 * depends on its arguments and the file system and so can be run with chosen folders.
 */
#include "common/Programs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Twinora {

QLatin1StringView ProgramResourceName(EProgram program)
{
    switch (program) {
    case EProgram::Tracelist:
        return QLatin1StringView("tracelist");
    case EProgram::Spreadpane:
        return QLatin1StringView("spreadpane");
    case EProgram::Leapframe:
        return QLatin1StringView("leapframe");
    case EProgram::Options:
        return QLatin1StringView("options");
    case EProgram::Toolbar:
        return QLatin1StringView("toolbar");
    }
    return {};
}

namespace {

bool IsExecutableFile(const QFileInfo& file)
{
    return file.isFile() && file.isExecutable();
}

} // namespace

QString FindSiblingProgram(const QString& strName)
{
    // applicationDirPath needs the QCoreApplication object to exist already.
    return FindProgram(strName, QCoreApplication::applicationDirPath(), qEnvironmentVariable("PATH"));
}

QString FindProgram(const QString& strName, const QString& strBesideFolder, const QString& strPath)
{
    // A name with a slash could lead out of the folders searched, so only plain file names are
    // accepted.
    if (strName.isEmpty() || strName.contains(u'/'))
        return {};
    if (QDir::isAbsolutePath(strBesideFolder)) {
        const QFileInfo beside(QDir(strBesideFolder).filePath(strName));
        if (IsExecutableFile(beside))
            return beside.absoluteFilePath();
    }
    // PATH order decides, and the first match wins. With ":bin:/usr/bin" only /usr/bin is
    // searched.
    for (const QString& strFolder : strPath.split(u':', Qt::SkipEmptyParts)) {
        if (!QDir::isAbsolutePath(strFolder))
            continue;
        const QFileInfo candidate(QDir(strFolder).filePath(strName));
        if (IsExecutableFile(candidate))
            return candidate.absoluteFilePath();
    }
    return {};
}

} // namespace Twinora
