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

enum class Attempt {
    Connected,
    Failed,     // the socket is unconnected again and may try once more
    Unsettled,  // the outcome is unknown (the wait failed): the socket must be replaced
};

// One connection attempt, given up when the deadline comes. A connection counts only when
// it has completed. Linux lets a TCP socket whose connection failed connect again, so one
// socket (bound once) serves every attempt: a second connect after the wait reports how
// the pending one ended and, when it failed, puts the socket back to unconnected. (Reading
// SO_ERROR instead would leave the socket "connecting": its next connect would only report
// ECONNABORTED and send nothing.)
Attempt tryConnect(int socket, const sockaddr_in& target, Clock::time_point deadline,
                   const CancelFlag* cancel) {
    SocketApi& net = socketApi();
    if (net.connectTo(socket, target) == 0) return Attempt::Connected;
    if (errno != EINPROGRESS && errno != EINTR) return Attempt::Failed;

    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - net.now());
    const WaitOutcome wait =
        waitForSocket(socket, POLLOUT, std::max(left, std::chrono::milliseconds::zero()), cancel);
    if (wait.result != WaitResult::Ready) return Attempt::Unsettled;
    if (net.connectTo(socket, target) == 0 || errno == EISCONN) return Attempt::Connected;
    return errno == EALREADY || errno == EINPROGRESS ? Attempt::Unsettled : Attempt::Failed;
}

// A non-blocking TCP socket, bound to the adapter when one is given; -1 when none can be
// made or bound.
int openProbeSocket(std::optional<std::uint32_t> from) {
    SocketApi& net = socketApi();
    const int socket = net.openSocket(SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0 || !from || net.bindTo(socket, makeAddress(htonl(*from), 0)) == 0) return socket;
    net.closeSocket(socket);
    return -1;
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
    const std::optional<std::uint32_t> from = via != 0 ? std::optional(via) : getChosenAdapter();
    if (isCancelled(cancel)) return false;
    int socket = openProbeSocket(from);
    if (socket < 0) return false;
    for (;;) {
        const Attempt attempt = tryConnect(socket, target, deadline, cancel);
        if (attempt == Attempt::Connected) {
            net.closeSocket(socket);
            return true;
        }
        const auto left = deadline - net.now();
        if (left <= Clock::duration::zero() || isCancelled(cancel)) break;
        if (attempt == Attempt::Unsettled) {
            net.closeSocket(socket);
            socket = openProbeSocket(from);
            if (socket < 0) return false;
        }
        pause(std::min<Clock::duration>(left, timings.probeSpacing), cancel);
        if (net.now() >= deadline || isCancelled(cancel)) break;
    }
    net.closeSocket(socket);
    return false;
}

}  // namespace zelk
