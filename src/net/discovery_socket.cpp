#include "net/discovery_socket.h"

#include <netinet/in.h>

#include <cerrno>
#include <cstdio>

#include "net/discovery_worker.h"
#include "net/socket_api.h"
#include "protocol/packet_format.h"

namespace zelk {
namespace {

template <typename... Args>
DiscoverySocketFailure failure(DiscoverySocketStep step, int exitCode, int systemError,
                               const char* format, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return {step, exitCode, text, systemError};
}

// A big network answers in a burst larger than the default buffer holds while the pass
// drains it. A privileged process may go past net.core.rmem_max; any other gets the
// system's maximum. Neither failure stops discovery.
void sizeReceiveBuffer(int socket) {
    SocketApi& net = socketApi();
    const int request = kDiscoveryReceiveBufferRequest;
    if (net.setOption(socket, SOL_SOCKET, SO_RCVBUFFORCE, &request, sizeof request) != 0)
        net.setOption(socket, SOL_SOCKET, SO_RCVBUF, &request, sizeof request);
}

}  // namespace

std::optional<DiscoverySocketFailure> openDiscoverySocket(int& socket) {
    SocketApi& net = socketApi();
    if (const int code = net.startup(); code != 0)
        return failure(DiscoverySocketStep::Startup, -1, 0,
                       "Network Initialization Failed \n\nWinsock DLL error code: %d", code);

    // Close-on-exec, so that the browser the program launches does not inherit it.
    const int opened = net.openSocket(SOCK_DGRAM | SOCK_CLOEXEC);
    if (opened < 0)
        return failure(DiscoverySocketStep::Open, -2, errno,
                       "Network Problem \n\nSocket error code: %d", opened);

    const int ttl = kMulticastTtl;
    net.setOption(opened, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    sizeReceiveBuffer(opened);
    socket = opened;
    return std::nullopt;
}

std::optional<DiscoverySocketFailure> bindDiscoverySocket(int socket, std::uint32_t adapter,
                                                          std::uint16_t port) {
    SocketApi& net = socketApi();
    if (net.bindTo(socket, makeAddress(htonl(adapter), port)) != 0) {
        const int error = errno;
        return failure(DiscoverySocketStep::Bind, -4, error,
                       "Network Failure.\n(Binding socket failed! Error: %d)", error);
    }
    const in_addr outgoing{htonl(adapter)};
    if (net.setOption(socket, IPPROTO_IP, IP_MULTICAST_IF, &outgoing, sizeof outgoing) != 0) {
        const int error = errno;
        return failure(DiscoverySocketStep::MulticastInterface, -5, error,
                       "Network Problem \n(setsockopt-if failure:  Error code: %d)\n", error);
    }
    return std::nullopt;
}

}  // namespace zelk
