#include "TestHome.h"

#include <QDir>
#include <QFile>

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

CTestHome& CTestHome::Instance()
{
    if (!g_pInstance)
        std::abort();
    return *g_pInstance;
}

} // namespace Twinora::Test
