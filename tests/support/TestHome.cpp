/*
 * Redirects the XDG folders of the process into a temporary folder and writes files whose
 * modification times keep rising. The constructor creates each folder before exporting its path,
 * and the first CTestHome made is the one Instance() returns.
 */
#include "tests/support/TestHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace Twinora::Test {

namespace {
CTestHome* g_pInstance = nullptr;
}

CTestHome::CTestHome() : m_dir(QDir::tempPath() + QStringLiteral("/twinora-test-XXXXXX"))
{
    const auto setFolder = [](const char* szVariable, const QString& strPath) {
        QDir().mkpath(strPath);
        qputenv(szVariable, QFile::encodeName(strPath));
    };
    setFolder("XDG_CONFIG_HOME", ConfigHome());
    setFolder("XDG_DATA_HOME", DataHome());
    setFolder("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")));
    setFolder("XDG_CONFIG_DIRS", SystemConfig());
    setFolder("XDG_RUNTIME_DIR", RuntimeDir());
    QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!g_pInstance)
        g_pInstance = this;
}

bool WriteFileWithNewTime(const QString& strPath, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(strPath).path());
    QFile file(strPath);
    // The flush has to come before the time is set, or a later write of buffered data would
    // replace the stamp.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() ||
        !file.flush())
        return false;
    // Shared by all calls: three calls starting at T give T+1, T+2 and T+3 seconds, even within
    // one instant.
    static QDateTime next = QDateTime::currentDateTimeUtc();
    next = next.addSecs(1);
    return file.setFileTime(next, QFileDevice::FileModificationTime);
}

CTestHome& CTestHome::Instance()
{
    // Without a CTestHome there is nothing to refer to, so the process ends.
    if (!g_pInstance)
        std::abort();
    return *g_pInstance;
}

} // namespace Twinora::Test
