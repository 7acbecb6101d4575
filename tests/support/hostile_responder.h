// A host on the test network that answers for a device it is not: it joins the discovery
// group as a device does and answers each request with a forged reply, sent from an address
// of its choosing. Used to show that a forged answer races a real one to no effect.
//
//   HostileResponder forger({.from = ipv4("127.66.6.6"), .forgery = Forgery::AcceptWithMac,
//                            .mac = mac});
//   ASSERT_TRUE(forger.start());
//
// Threads: a background thread answers from start() until the destructor.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace zelk::test {

class HostileResponder {
  public:
    enum class Forgery {
        AcceptWithMac,     // a SetAddressReply / FollowUpReply with status 0 and the MAC
        AcceptWithoutMac,  // the same with no MAC field (the engine takes it as addressed)
        DiscoveryReply,    // a DiscoveryReply for the MAC with another address and name
    };
    struct Config {
        std::uint32_t from = 0;  // network order: the forged replies' sender address
        Forgery forgery = Forgery::AcceptWithMac;
        std::array<std::uint8_t, 6> mac{};
        std::chrono::milliseconds delay{0};  // before each forged reply
    };

    explicit HostileResponder(Config config) : m_config(config) {}
    ~HostileResponder();
    HostileResponder(const HostileResponder&) = delete;
    HostileResponder& operator=(const HostileResponder&) = delete;

    // Joins the group on 127.0.0.1 and starts answering; false when a socket fails.
    bool start();
    // Forged replies sent so far (counted as each goes out).
    int sent() const { return m_sent.load(); }

  private:
    void answerLoop();

    Config m_config;
    int m_listen = -1;
    int m_send = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sent{0};
    std::thread m_thread;
};

}  // namespace zelk::test
