#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <cerrno>

#include "devsim/error_text.h"
#include "devsim/simulator_runtime.h"
#include "protocol/socket_address.h"

namespace zelk::devsim {
namespace {

constexpr int kSocketBufferBytes = 8 * 1024 * 1024;

}  // namespace

bool SimulatorRuntime::raiseFileLimit(std::string& error) {
    // Each device with a page needs a listener (also one without an address yet, which may
    // get one), a never-answer one a second descriptor for its filler, and a few
    // connections may be open at once.
    std::size_t needed = 64;
    for (const DeviceState& device : m_simulator.devices()) {
        if (device.config.web == WebMode::Serve) needed += 1;
        if (device.config.web == WebMode::NeverAnswer) needed += 2;
    }
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed) {
        rlimit raised{needed, needed};
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) return true;
        error = "needs " + std::to_string(needed) +
                " file descriptors but the hard limit (ulimit -Hn) is " +
                std::to_string(limit.rlim_max) + "; raise it or simulate fewer devices";
        return false;
    }
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        error = "cannot raise the open-file limit to its hard limit: " + errorText(errno);
        return false;
    }
    return true;
}

bool SimulatorRuntime::openDiscoverySocket(std::string& error) {
    m_udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_udp < 0) {
        error = "cannot create the UDP socket: " + errorText(errno);
        return false;
    }
    const int on = 1;
    setsockopt(m_udp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A burst of thousands of replies must leave this process whole, and a heap of large
    // junk sent at once must all be read. The forced sizes need CAP_NET_ADMIN (root in the
    // namespace); the plain ones are capped by wmem_max and rmem_max.
    const int size = kSocketBufferBytes;
    if (setsockopt(m_udp, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0) {
        setsockopt(m_udp, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    if (setsockopt(m_udp, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
        setsockopt(m_udp, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    const sockaddr_in any = socketAddress(htonl(INADDR_ANY), kDiscoveryPort);
    if (bind(m_udp, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        error = "cannot bind UDP port " + std::to_string(kDiscoveryPort) + ": " + errorText(errno);
        return false;
    }
    // Only the requests that reach the joined interfaces: another simulator in the same
    // namespace may join the group on another adapter, and its devices are not these.
    const int off = 0;
    setsockopt(m_udp, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
    for (const std::string& local : m_simulator.run().interfaceAddresses) {
        ip_mreq membership{};
        inet_pton(AF_INET, kDiscoveryGroup, &membership.imr_multiaddr);
        std::uint32_t ip = 0;
        if (!parseIp(local, ip)) {
            error = "not an IPv4 address: " + local;
            return false;
        }
        membership.imr_interface.s_addr = ip;
        if (setsockopt(m_udp, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
            error = std::string("cannot join ") + kDiscoveryGroup + " on " + local + ": " +
                    errorText(errno);
            return false;
        }
        logLine(std::string("joined ") + kDiscoveryGroup + " interface=" + local);
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = m_udp;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_udp, &event);
    return true;
}

}  // namespace zelk::devsim
