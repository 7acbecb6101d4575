// The baselines a burst's receiver is held to: a plain C loop that sends one discovery
// request from a socket of its own (the receive buffer the engine asks for) and then takes
// the replies with one recv each, or with recvmmsg in batches of 64, until a quiet second.
#pragma once

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>

#include "net/discovery_worker.h"
#include "net/socket_api.h"
#include "protocol/packet_format.h"

namespace zelk::bench {

enum class PlainLoop { Recv, Mmsg };

// How many replies the loop took of the burst its request asked for.
inline int plainReceive(PlainLoop how) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in any = makeAddress(htonl(INADDR_ANY), 0);
    bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any);
    const int size = kDiscoveryReceiveBufferRequest;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    std::array<std::uint8_t, 14> request{};
    writeDiscoveryRequest(request, kAllDevicesMac);
    const sockaddr_in group = makeAddress(htonl(kDiscoveryGroupHostOrder), 2362);
    sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&group),
           sizeof group);
    static std::uint8_t buffers[64][kPacketBufferSize];
    int received = 0;
    for (pollfd entry{fd, POLLIN, 0}; poll(&entry, 1, 1000) > 0; entry.revents = 0) {
        if (how == PlainLoop::Recv) {
            if (recv(fd, buffers[0], sizeof buffers[0], 0) > 0) ++received;
            continue;
        }
        for (;;) {
            mmsghdr messages[64]{};
            iovec parts[64];
            for (int i = 0; i < 64; ++i) {
                parts[i] = {buffers[i], sizeof buffers[i]};
                messages[i].msg_hdr.msg_iov = &parts[i];
                messages[i].msg_hdr.msg_iovlen = 1;
            }
            const int n = recvmmsg(fd, messages, 64, MSG_DONTWAIT, nullptr);
            if (n <= 0) break;
            received += n;
        }
    }
    close(fd);
    return received;
}

}  // namespace zelk::bench
