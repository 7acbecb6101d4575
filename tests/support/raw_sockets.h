// Small socket helpers for tests that talk to the simulated devices directly.
#pragma once

#include <netinet/in.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::test {

// Network order, from dotted text; 0 for text that is not an address.
std::uint32_t ipv4(const char* dotted);
std::string dottedIp(std::uint32_t networkOrder);

struct ReceivedDatagram {
    std::vector<std::uint8_t> bytes;  // what was received, at most kMaxDatagram bytes
    std::size_t length = 0;           // the datagram's full length on the wire
    sockaddr_in from{};
    std::chrono::steady_clock::time_point at;
};

// A UDP socket that sends requests to the discovery group and collects what comes back.
class UdpClient {
  public:
    static constexpr std::size_t kMaxDatagram = 65536;

    // bindAddress in network order (0: any); port 0 picks a free one. The receive buffer is
    // made large so that a burst of many thousand replies is not dropped by this socket.
    explicit UdpClient(std::uint32_t bindAddress = 0, std::uint16_t port = 0);
    ~UdpClient();
    UdpClient(const UdpClient&) = delete;
    UdpClient& operator=(const UdpClient&) = delete;

    bool ok() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    std::uint16_t localPort() const;
    // Outgoing interface for the group (network order), as the tool sets it for an adapter.
    bool setMulticastInterface(std::uint32_t address);

    // Sends to 224.0.5.128:2362 unless another destination is given.
    bool send(std::span<const std::uint8_t> bytes);
    bool sendTo(std::span<const std::uint8_t> bytes, std::uint32_t address, std::uint16_t port);
    bool sendDiscovery();  // to all devices
    bool sendSetAddress(std::uint32_t ip, std::uint32_t mask, std::uint32_t gateway,
                        const std::array<std::uint8_t, 6>& mac, std::string_view password);
    bool sendFollowUp(const std::array<std::uint8_t, 6>& mac, std::string_view password);

    // One datagram, or none within the timeout.
    std::optional<ReceivedDatagram> receive(std::chrono::milliseconds timeout);
    // Everything that arrives until a quiet period passes without a datagram (or the limit
    // is reached), like a discovery pass. The quiet period starts only with the first
    // datagram, which is waited for up to firstWait: a busy simulator may take its time to
    // build a large answer. To check that nothing comes, make the simulator catch up
    // first (SimulatorProcess::deviceStates) and then receive with a short wait.
    std::vector<ReceivedDatagram> collect(
        std::chrono::milliseconds quiet,
        std::chrono::milliseconds firstWait = std::chrono::seconds(30),
        std::chrono::milliseconds limit = std::chrono::seconds(90));

  private:
    int m_fd = -1;
};

enum class ConnectOutcome {
    Connected,   // the peer accepted
    Refused,     // the kernel answered with a reset
    InProgress,  // still neither accepted nor refused when the wait ended
    Failed,      // any other error
};
const char* toString(ConnectOutcome outcome);

// A non-blocking connect to address:port (network order address), waiting up to wait.
ConnectOutcome tcpConnect(std::uint32_t address, std::uint16_t port,
                          std::chrono::milliseconds wait);
// Connects, sends a GET for path and returns the whole response (empty on any failure).
std::string httpGet(std::uint32_t address, std::uint16_t port, const std::string& path = "/",
                    std::chrono::milliseconds wait = std::chrono::seconds(5));

}  // namespace zelk::test
