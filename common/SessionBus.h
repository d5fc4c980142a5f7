#pragma once

#include <QString>

class QObject;

namespace Twinora {

// Puts object on the session bus at strPath, under the well-known name strService, exporting
// its whole interface (Q_CLASSINFO "D-Bus Interface"). A program runs on without the bus: false
// (and a debug line) when there is no session bus, or when the name is taken already.
bool PublishOnSessionBus(QObject& object, const QString& strPath, const QString& strService);

} // namespace Twinora
