#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace Twinora::Test {

// What the built tracelist program did: its exit status (-1 when it crashed or did not end),
// and what it wrote.
struct SRun
{
    int nExit = -1;
    QByteArray out;
    QByteArray err;
};

// The environment of a machine without a display, as a server or a terminal over ssh has.
inline QProcessEnvironment WithoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

// Runs the built program (TRACELIST_EXECUTABLE) without a display to its end.
inline SRun RunTracelist(const QStringList& args)
{
    QProcess process;
    process.setProcessEnvironment(WithoutDisplay());
    process.start(QStringLiteral(TRACELIST_EXECUTABLE), args);
    SRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.nExit = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace Twinora::Test
