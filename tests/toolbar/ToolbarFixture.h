#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace Twinora::Test {

// A stand-in for a program the toolbar starts: a shell script that leaves a file named after
// itself, with ".started" appended, in strMarkers.
inline bool WriteStubProgram(const QString& strPath, const QString& strMarkers)
{
    QDir().mkpath(QFileInfo(strPath).path());
    QFile file(strPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString strMarker =
        QDir(strMarkers).filePath(QFileInfo(strPath).fileName() + QStringLiteral(".started"));
    file.write("#!/bin/sh\necho \"$0\" > '" + strMarker.toUtf8() + "'\n");
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// What the stub of that name wrote: the path it was started as, or empty when it did not run.
inline QString StubStartedAs(const QString& strMarkers, const QString& strName)
{
    QFile file(QDir(strMarkers).filePath(strName + QStringLiteral(".started")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

} // namespace Twinora::Test
