#include "net/pinger.h"

#include <arpa/inet.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "net/engine_timings.h"
#include "net/local_adapters.h"
#include "net/socket_api.h"
#include "net/socket_wait.h"

namespace zelk {
namespace {

using Clock = SocketApi::Clock;

enum class Attempt { Connected, Failed, CannotBind };

// One connection attempt on a fresh non-blocking socket, given up when the deadline comes.
// A connection counts only when it has completed: writable and no pending error.
Attempt tryConnect(int socket, const sockaddr_in& target, Clock::time_point deadline,
                   const CancelFlag* cancel, std::uint32_t via) {
    SocketApi& net = socketApi();
    const std::optional<std::uint32_t> from = via != 0 ? std::optional(via) : getChosenAdapter();
    if (from) {
        if (net.bindTo(socket, makeAddress(htonl(*from), 0)) != 0) return Attempt::CannotBind;
    }
    if (net.connectTo(socket, target) == 0) return Attempt::Connected;
    if (errno != EINPROGRESS && errno != EINTR) return Attempt::Failed;

    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - net.now());
    const WaitOutcome wait =
        waitForSocket(socket, POLLOUT, std::max(left, std::chrono::milliseconds::zero()), cancel);
    if (wait.result != WaitResult::Ready) return Attempt::Failed;
    int error = 0;
    socklen_t size = sizeof error;
    if (net.getOption(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return Attempt::Failed;
    return error == 0 ? Attempt::Connected : Attempt::Failed;
}

// Sleeps until the time has passed or the flag is raised, whichever comes first: woken by
// the flag, not by slices of polling.
void pause(Clock::duration duration, const CancelFlag* cancel) {
    if (!cancel) return socketApi().sleepFor(duration);
    cancel->sleepFor(duration);
}

}  // namespace

bool Pinger::rawPing(std::uint32_t address, const CancelFlag* cancel, std::uint32_t via) {
    SocketApi& net = socketApi();
    const EngineTimings timings = engineTimings();
    const auto deadline = net.now() + timings.probeDeadline;
    const sockaddr_in target = makeAddress(address, kDeviceWebPort);
    for (;;) {
        if (isCancelled(cancel)) return false;
        const int socket = net.openSocket(SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) return false;
        const Attempt attempt = tryConnect(socket, target, deadline, cancel, via);
        net.closeSocket(socket);
        if (attempt == Attempt::Connected) return true;
        if (attempt == Attempt::CannotBind) return false;

        const auto left = deadline - net.now();
        if (left <= Clock::duration::zero()) return false;
        pause(std::min<Clock::duration>(left, timings.probeSpacing), cancel);
        if (net.now() >= deadline || isCancelled(cancel)) return false;
    }
}

}  // namespace zelk
