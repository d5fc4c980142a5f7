/*
 * Turns SIGTERM and SIGINT into ordinary event-loop calls: the handler writes one byte to a socket
 * pair, and a QSocketNotifier on the other end reads it and runs the callback.
 */
#include "common/TerminationSignal.h"

#include <QObject>
#include <QSocketNotifier>

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace Twinora {

namespace {

// The socket pair the signal handler writes to; the event loop reads the other end.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

} // namespace

void OnTerminationSignal(QObject& context, std::function<void()> onSignal)
{
    // The pair exists before any handler is installed, so OnSignal has a valid end to write to.
    // When it can't be made, both signals keep their previous action.
    if (g_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* pNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &context);
    QObject::connect(pNotifier, &QSocketNotifier::activated, &context, [onSignal = std::move(onSignal)] {
        char c = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &c, 1);
        onSignal();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace Twinora
