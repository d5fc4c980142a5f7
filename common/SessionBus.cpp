/*
 * Lets a program offer objects on the D-Bus session bus and lets a second start call a method on
 * the copy that already runs. The publishing side registers its objects and then takes the service
 * name; the calling side treats an unknown name as a copy still starting and tries again until its
 * time is up.
 */
#include "common/SessionBus.h"

#include "common/Logging.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QThread>

namespace Twinora {

bool PublishOnSessionBus(const QString& strService,
                         std::initializer_list<std::pair<QString, QObject*>> objects)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCDebug(lcInstance, "No session bus: %s is not published", qUtf8Printable(strService));
        return false;
    }
    // Undoes the registration by path for the whole list, so a failure at either step below leaves
    // none of these objects behind.
    const auto unregister = [&] {
        for (const auto& object : objects)
            bus.unregisterObject(object.first);
    };
    for (const auto& [strPath, pObject] : objects) {
        if (!bus.registerObject(strPath, pObject, QDBusConnection::ExportAllContents)) {
            qCDebug(lcInstance, "%s cannot be put at %s: %s", qUtf8Printable(strService),
                    qUtf8Printable(strPath), qUtf8Printable(bus.lastError().message()));
            unregister();
            return false;
        }
    }
    // The name comes last: whoever sees it on the bus finds the objects already in place.
    if (!bus.registerService(strService)) {
        qCDebug(lcInstance, "%s is not on the session bus: %s", qUtf8Printable(strService),
                qUtf8Printable(bus.lastError().message()));
        unregister();
        return false;
    }
    return true;
}

void WithdrawFromSessionBus(const QString& strService)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.unregisterService(strService);
}

bool CallRunningCopy(const QString& strService, const QString& strPath, const QString& strInterface,
                     const QString& strMethod, int nWaitMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QDBusMessage call = QDBusMessage::createMethodCall(strService, strPath, strInterface, strMethod);
    // The deadline limits the retries, not a call in progress, which may take up to 5 seconds by
    // itself. With nWaitMs 0 one attempt is still made.
    const QDeadlineTimer deadline(nWaitMs);
    for (;;) {
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        // Only ServiceUnknown is worth a retry: nobody owned the name, so the method did not run
        // and cannot be called twice. Any other error, a timeout included, ends the wait at once.
        if (deadline.hasExpired() ||
            reply.errorName() != QLatin1StringView("org.freedesktop.DBus.Error.ServiceUnknown")) {
            qCDebug(lcInstance, "%s.%s of the running copy failed: %s", qUtf8Printable(strInterface),
                    qUtf8Printable(strMethod), qUtf8Printable(reply.errorMessage()));
            return false;
        }
        QThread::msleep(100);
    }
}

} // namespace Twinora
