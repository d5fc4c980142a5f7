#pragma once

#include <QString>

#include <initializer_list>
#include <utility>

class QObject;

namespace Twinora {

// Puts objects on the session bus, each at its path with its whole interface (Q_CLASSINFO
// "D-Bus Interface"), under the well-known name strService. A program runs on without the bus:
// false (and a debug line) when there is no session bus, or when the name is taken already,
// and then none of the objects is left on the bus.
bool PublishOnSessionBus(const QString& strService,
                         std::initializer_list<std::pair<QString, QObject*>> objects);
// Gives the name up again (the objects stay registered until they go).
void WithdrawFromSessionBus(const QString& strService);

// Calls a method without arguments on the copy of a program that already runs (a second start
// of a program of which only one copy runs asks the first one to show itself). The running copy
// takes its instance lock before it is on the bus, so a name not there yet is waited for, up to
// nWaitMs. Whether the method was called and returned.
bool CallRunningCopy(const QString& strService, const QString& strPath, const QString& strInterface,
                     const QString& strMethod, int nWaitMs = 3000);

} // namespace Twinora
