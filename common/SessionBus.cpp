#include "common/SessionBus.h"

#include "common/Logging.h"

#include <QDBusConnection>
#include <QDBusError>

namespace Twinora {

bool PublishOnSessionBus(QObject& object, const QString& strPath, const QString& strService)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCDebug(lcInstance, "No session bus: %s is not published", qUtf8Printable(strService));
        return false;
    }
    if (!bus.registerObject(strPath, &object, QDBusConnection::ExportAllContents)) {
        qCDebug(lcInstance, "%s cannot be put at %s: %s", qUtf8Printable(strService), qUtf8Printable(strPath),
                qUtf8Printable(bus.lastError().message()));
        return false;
    }
    if (!bus.registerService(strService)) {
        qCDebug(lcInstance, "%s is not on the session bus: %s", qUtf8Printable(strService),
                qUtf8Printable(bus.lastError().message()));
        bus.unregisterObject(strPath);
        return false;
    }
    return true;
}

} // namespace Twinora
