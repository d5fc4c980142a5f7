#pragma once

#include <QString>
#include <QTemporaryDir>

namespace Twinora::Test {

// A private home for one test process: XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME,
// XDG_CONFIG_DIRS (the system scope) and XDG_RUNTIME_DIR (mode 0700) all point into a temporary
// folder, so no test reads or writes the real user's settings, history or locks. Made before
// anything of Qt caches those paths, that is before the application object.
class CTestHome final
{
public:
    CTestHome();
    CTestHome(const CTestHome&) = delete;
    CTestHome& operator=(const CTestHome&) = delete;

    QString Root() const { return m_dir.path(); }
    QString ConfigHome() const { return m_dir.filePath(QStringLiteral("config")); }
    QString DataHome() const { return m_dir.filePath(QStringLiteral("data")); }
    QString SystemConfig() const { return m_dir.filePath(QStringLiteral("etc-xdg")); }
    QString RuntimeDir() const { return m_dir.filePath(QStringLiteral("runtime")); }

    // The process-wide instance made by TWINORA_TEST_MAIN.
    static CTestHome& Instance();

private:
    QTemporaryDir m_dir;
};

// Writes a file (folders made) and gives it a time stamp of its own, later than any before: Qt's
// settings cache notices a changed file by its size and time stamp, and file times move in
// clock ticks, so two same-size files written in one tick would look alike to it.
bool WriteFileWithNewTime(const QString& strPath, const QByteArray& data);

} // namespace Twinora::Test
