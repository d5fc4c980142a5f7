#include "browser/host/CBrowserHostApp.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quenrow"));
    QCoreApplication::setApplicationName(QStringLiteral("twinora-browser"));
    return Twinora::BrowserHost::RunBrowserHost(QCoreApplication::arguments());
}
