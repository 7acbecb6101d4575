// A recording stand-in for the engine's socket layer with simulated time: it keeps every
// datagram sent and option set, delivers scripted datagrams at simulated moments, plays a
// TCP peer that accepts, refuses or never answers, and moves its clock only when the
// engine waits or sleeps, so no test sleeps for real.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "net/socket_api.h"

namespace zelk::test {

class FakeSocketApi : public SocketApi {
  public:
    struct Sent {
        int fd;
        std::vector<std::uint8_t> bytes;
        sockaddr_in to;
        Clock::duration at;
    };
    struct Option {
        int fd, level, name;
        std::vector<std::uint8_t> value;
    };
    enum class Peer { Accepts, Refuses, RefusesAtOnce, Silent };

    // Scripted behaviour; set before the engine runs.
    int startupResult = 0;
    int openErrno = 0;                  // non-zero: openSocket fails with it
    int bindErrno = 0;                  // non-zero: bindTo fails with it
    std::map<int, int> failingOptions;  // option name -> errno of its failure
    Peer peer = Peer::Refuses;

    // The poll of this index (counted from 0 over the fake's life) fails with the error;
    // EINTR stands for a poll interrupted halfway through its timeout.
    void failPoll(int pollIndex, int error);
    void failReceives(std::vector<int> errnos);
    // A datagram that becomes readable this long after the current simulated moment, from
    // the sender address source (network order).
    void deliverIn(Clock::duration delay, std::vector<std::uint8_t> bytes,
                   std::uint32_t source = 0);
    // Called after each send, with the fake's lock released, so it may script answers.
    void onSend(std::function<void(const Sent&)> hook);

    std::vector<Sent> sent() const;
    std::vector<Option> options() const;
    std::vector<sockaddr_in> binds() const;
    std::vector<Clock::duration> pollTimeoutsSeen() const;
    int socketsOpened() const;
    std::set<int> socketsOpen() const;
    int connectAttempts() const;
    // Datagrams delivered so far that nobody has received.
    std::size_t queued() const;
    Clock::duration elapsed() const;

    // SocketApi
    int startup() override;
    int openSocket(int type) override;
    int closeSocket(int fd) override;
    int setOption(int fd, int level, int name, const void* value, socklen_t size) override;
    int getOption(int fd, int level, int name, void* value, socklen_t* size) override;
    int bindTo(int fd, const sockaddr_in& address) override;
    int connectTo(int fd, const sockaddr_in& address) override;
    ssize_t sendTo(int fd, const void* data, std::size_t size, const sockaddr_in& address) override;
    int receiveBatch(int fd, ReceiveSlot* slots, unsigned count) override;
    int pollFds(pollfd* fds, nfds_t count, int timeoutMs) override;
    Clock::time_point now() override;
    void sleepFor(Clock::duration duration) override;

  private:
    struct Datagram {
        Clock::duration at;
        std::vector<std::uint8_t> bytes;
        std::uint32_t source = 0;
    };

    // receive, also telling the sender.
    ssize_t receiveFrom(void* data, std::size_t size, std::uint32_t& source);

    mutable std::recursive_mutex m_lock;
    Clock::duration m_now{};
    int m_nextFd = 100;
    int m_opened = 0;
    int m_connects = 0;
    std::set<int> m_open;
    // A TCP socket's connection: under way (no answer yet), or answered and not yet reported
    // by a second connect; ErrorRead: a refusal read through SO_ERROR.
    enum class Connection { None, Pending, Refused, ErrorRead, Completed, Connected };
    std::map<int, Connection> m_connection;
    std::map<int, int> m_pollFailures;  // poll index -> errno
    int m_polls = 0;
    std::deque<int> m_receiveFailures;
    std::deque<Datagram> m_inbound;  // in order of arrival
    std::vector<Sent> m_sent;
    std::vector<Option> m_options;
    std::vector<sockaddr_in> m_binds;
    std::vector<Clock::duration> m_pollTimeouts;
    std::function<void(const Sent&)> m_onSend;
};

// Installs a fake for the scope of a test and puts the POSIX layer back after it.
class ScopedSocketApi {
  public:
    explicit ScopedSocketApi(SocketApi& api) { setSocketApi(&api); }
    ~ScopedSocketApi() { setSocketApi(nullptr); }
};

}  // namespace zelk::test
