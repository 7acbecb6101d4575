/*
 * Gives tests direct use of UDP and TCP sockets, without the engine in between. A UdpClient owns
 * one datagram socket: its request helpers build a packet in a local buffer and pass it through
 * send() to sendTo(), while collect() repeats receive() until the line falls quiet. tcpConnect and
 * httpGet share connectTo, which hands back an open descriptor only when the connection stands.
 * IPv4 addresses are in network order throughout.
 */
#include "raw_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "protocol/device_record.h"
#include "protocol/packet_format.h"
#include "protocol/socket_address.h"

namespace zelk::test {
namespace {

// Datagrams wait in this buffer until the test reads them, and the kernel drops those that no
// longer fit.
constexpr int kReceiveBufferBytes = 32 * 1024 * 1024;

// Never negative, because poll takes a negative timeout as waiting without end. Part of a
// millisecond is cut off, so 0.9 ms left gives 0.
int remainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

std::uint32_t ipv4(const char* dotted) {
    in_addr address{};
    return inet_pton(AF_INET, dotted, &address) == 1 ? address.s_addr : 0;
}

std::string dottedIp(std::uint32_t networkOrder) {
    char text[kIpv4TextSize];
    return formatIpv4(networkOrder, text);
}

// A failed socket or bind leaves m_fd at -1; localPort() then returns 0 and receive() returns
// nothing.
UdpClient::UdpClient(std::uint32_t bindAddress, std::uint16_t port) {
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return;
    const int size = kReceiveBufferBytes;
    // SO_RCVBUFFORCE may exceed the system's limit but needs CAP_NET_ADMIN. Without that right
    // SO_RCVBUF is used, and the kernel caps the size at its limit.
    if (setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    const sockaddr_in local = socketAddress(bindAddress, port);
    if (bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        close(m_fd);
        m_fd = -1;
    }
}

UdpClient::~UdpClient() {
    if (m_fd >= 0) close(m_fd);
}

// Tells which port the kernel chose when the constructor was given port 0.
std::uint16_t UdpClient::localPort() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (m_fd < 0 || getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

// Call it before send(); otherwise the routing table decides by which interface a packet to the
// group leaves.
bool UdpClient::setMulticastInterface(std::uint32_t address) {
    in_addr interface {};
    interface.s_addr = address;
    return setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &interface, sizeof interface) == 0;
}

bool UdpClient::sendTo(std::span<const std::uint8_t> bytes, std::uint32_t address,
                       std::uint16_t port) {
    const sockaddr_in to = socketAddress(address, port);
    // The size is cast to the signed type so that an error, -1, compares as a plain mismatch.
    return sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                  sizeof to) == static_cast<ssize_t>(bytes.size());
}

bool UdpClient::send(std::span<const std::uint8_t> bytes) {
    return sendTo(bytes, htonl(kDiscoveryGroupHostOrder), kDiscoveryPort);
}

bool UdpClient::sendDiscovery() {
    std::array<std::uint8_t, kPacketBufferSize> buffer{};
    const std::size_t length = writeDiscoveryRequest(buffer, kAllDevicesMac);
    return send(std::span(buffer).first(length));
}

bool UdpClient::sendSetAddress(std::uint32_t ip, std::uint32_t mask, std::uint32_t gateway,
                               const std::array<std::uint8_t, 6>& mac, std::string_view password) {
    std::array<std::uint8_t, kPacketBufferSize> buffer{};
    const std::size_t length = writeSetAddressRequest(buffer, ip, mask, gateway, mac, password);
    // A length of 0 means there is no request to send, and the test stops an empty datagram from
    // going out in its place.
    return length != 0 && send(std::span(buffer).first(length));
}

bool UdpClient::sendFollowUp(const std::array<std::uint8_t, 6>& mac, std::string_view password) {
    std::array<std::uint8_t, kPacketBufferSize> buffer{};
    const std::size_t length = writeFollowUpRequest(buffer, mac, password);
    return length != 0 && send(std::span(buffer).first(length));
}

std::optional<ReceivedDatagram> UdpClient::receive(std::chrono::milliseconds timeout) {
    pollfd wait{m_fd, POLLIN, 0};
    // The descriptor is checked first, since poll ignores a negative one and would just sleep for
    // the whole timeout.
    if (m_fd < 0 || poll(&wait, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    ReceivedDatagram datagram;
    datagram.bytes.resize(kMaxDatagram);
    socklen_t fromLength = sizeof datagram.from;
    // MSG_TRUNC makes the call report the datagram's real length even when it is longer.
    const ssize_t got = recvfrom(m_fd, datagram.bytes.data(), datagram.bytes.size(), MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&datagram.from), &fromLength);
    if (got < 0) return std::nullopt;
    // The time at which the datagram was read; it may have waited in the buffer before that.
    datagram.at = std::chrono::steady_clock::now();
    datagram.length = static_cast<std::size_t>(got);
    // length keeps the real size while bytes holds at most kMaxDatagram, so a test can tell that a
    // datagram was cut by comparing the two.
    datagram.bytes.resize(std::min(datagram.length, kMaxDatagram));
    return datagram;
}

// Waits up to firstWait for the first datagram, then up to quiet for each further one, and never
// past limit. With 1 s, 200 ms and 5 s, a single reply ends the call 200 ms after it was read; at
// 4.9 s the next wait is cut to 100 ms.
std::vector<ReceivedDatagram> UdpClient::collect(std::chrono::milliseconds quiet,
                                                 std::chrono::milliseconds firstWait,
                                                 std::chrono::milliseconds limit) {
    std::vector<ReceivedDatagram> all;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto wait = std::min<std::chrono::milliseconds>(
            all.empty() ? firstWait : quiet, std::chrono::milliseconds(remainingMs(deadline)));
        auto datagram = receive(wait);
        if (!datagram) break;
        all.push_back(std::move(*datagram));
    }
    return all;
}

const char* toString(ConnectOutcome outcome) {
    switch (outcome) {
        case ConnectOutcome::Connected:
            return "connected";
        case ConnectOutcome::Refused:
            return "refused";
        case ConnectOutcome::InProgress:
            return "in progress";
        case ConnectOutcome::Failed:
            return "failed";
    }
    // Reached only by a value outside the enum.
    return "?";
}

namespace {

// Returns the connected socket through fd when the outcome is Connected.
ConnectOutcome connectTo(std::uint32_t address, std::uint16_t port, std::chrono::milliseconds wait,
                         int& fd) {
    // Non-blocking, so that connect returns at once and the poll below bounds the wait.
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return ConnectOutcome::Failed;
    const sockaddr_in to = socketAddress(address, port);
    ConnectOutcome outcome = ConnectOutcome::Failed;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        outcome = ConnectOutcome::Connected;
    } else if (errno == ECONNREFUSED) {
        outcome = ConnectOutcome::Refused;
    } else if (errno == EINPROGRESS) {
        pollfd done{fd, POLLOUT, 0};
        // Zero means the time ran out with neither an acceptance nor a refusal.
        if (poll(&done, 1, static_cast<int>(wait.count())) == 0) {
            outcome = ConnectOutcome::InProgress;
        } else {
            // A socket becomes ready for writing when the attempt fails too, so SO_ERROR has to
            // tell success from refusal.
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            outcome = error == 0              ? ConnectOutcome::Connected
                      : error == ECONNREFUSED ? ConnectOutcome::Refused
                                              : ConnectOutcome::Failed;
        }
    }
    // Closed here for all other outcomes, so callers have a descriptor to close only after
    // Connected.
    if (outcome != ConnectOutcome::Connected) {
        close(fd);
        fd = -1;
    }
    return outcome;
}

}  // namespace

ConnectOutcome tcpConnect(std::uint32_t address, std::uint16_t port,
                          std::chrono::milliseconds wait) {
    int fd = -1;
    const ConnectOutcome outcome = connectTo(address, port, wait, fd);
    if (fd >= 0) close(fd);
    return outcome;
}

std::string httpGet(std::uint32_t address, std::uint16_t port, const std::string& path,
                    std::chrono::milliseconds wait) {
    // Taken before connecting, so both phases share one allowance: with a wait of 1000 ms and 300
    // ms spent on connecting, 700 ms remain for reading.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    int fd = -1;
    if (connectTo(address, port, wait, fd) != ConnectOutcome::Connected) return {};
    // Under HTTP/1.0 the server closes the connection after its answer, and the loop below takes
    // that close as the end.
    const std::string request =
        "GET " + path + " HTTP/1.0\r\nHost: " + dottedIp(address) + "\r\n\r\n";
    std::string response;
    // Without MSG_NOSIGNAL a peer that has already closed would raise SIGPIPE and end the test
    // program.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        for (;;) {
            pollfd readable{fd, POLLIN, 0};
            // On a timeout the part received so far is returned, so the response may be incomplete
            // or empty.
            if (poll(&readable, 1, remainingMs(deadline)) <= 0) break;
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) break;
            response.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(fd);
    return response;
}

}  // namespace zelk::test
