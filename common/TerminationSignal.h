#pragma once

#include <functional>

class QObject;

namespace Twinora {

// SIGTERM and SIGINT (a logout, Ctrl+C) as a close by the user: they call onSignal from the
// event loop, while context lives, instead of ending the process, so that a window closes as the
// user would close it and a recorder saves. The handler itself only writes a byte to a socket
// pair. The handlers are installed once per process; each call adds a receiver.
void OnTerminationSignal(QObject& context, std::function<void()> onSignal);

} // namespace Twinora
