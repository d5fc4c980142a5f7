// Plays another program of the suite for the tests:
//   twinora_peer read-int <key>            prints the value of an int key
//   twinora_peer write-int <key> <value>
//   twinora_peer lock <name> <folder>      takes the instance lock; prints "running" and waits
//                                          for a line on standard input, or prints "already
//                                          running" and exits with 3
// Keys are named "Section/Value" and must be in the suite's table.

#include "common/CInstanceGuard.h"
#include "common/CSettingsStore.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <iostream>
#include <string>

using namespace Twinora;

namespace {

const CIntKey* FindIntKey(const QString& strPath)
{
    for (const CSettingRef& ref : AllUserSettings()) {
        if (const auto* ppKey = std::get_if<const CIntKey*>(&ref)) {
            const CIntKey* pKey = *ppKey;
            if (strPath == QLatin1StringView(pKey->m_szSection) + u'/' + QLatin1StringView(pKey->m_szName))
                return pKey;
        }
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::string(argv[1]) == "lock") {
        // Taken before the application object, as the programs do.
        CInstanceGuard guard(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        if (guard.AlreadyExists()) {
            std::puts("already running");
            return 3;
        }
        std::puts("running");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        return 0;
    }

    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const CIntKey* pKey = args.size() >= 3 ? FindIntKey(args.at(2)) : nullptr;
    if (!pKey)
        return 2;
    CSettingsStore store;
    if (args.at(1) == QStringLiteral("read-int")) {
        std::printf("%d\n", store.GetProfileInt(*pKey));
        return 0;
    }
    if (args.at(1) == QStringLiteral("write-int") && args.size() == 4) {
        store.WriteProfileInt(*pKey, args.at(3).toInt());
        return 0;
    }
    return 2;
}
