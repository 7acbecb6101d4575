// The socket calls and the clock the engine uses, behind one narrow interface so that unit
// tests can stand in a recording fake with simulated time. The program always runs on the
// POSIX implementation; errors are reported as the POSIX calls report them (-1 and errno).
//
// Threads: the POSIX implementation is stateless and safe on any thread. A replacement is
// installed by a test before any engine thread runs and must be safe for the worker and
// the UI thread at once.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace zelk {

// One datagram's place in a batch receive: up to size bytes land in data (the rest of a
// longer datagram is lost) and length says how many did; source is the sender's address
// (network order).
struct ReceiveSlot {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t length = 0;
    std::uint32_t source = 0;
};

class SocketApi {
  public:
    using Clock = std::chrono::steady_clock;

    virtual ~SocketApi() = default;

    // Stands for the socket library's start: 0, or the code of the failure. POSIX sockets
    // need no start, so the program's implementation always returns 0.
    virtual int startup() = 0;
    // An AF_INET socket of the given type (flags such as SOCK_NONBLOCK may be or-ed in).
    virtual int openSocket(int type) = 0;
    virtual int closeSocket(int fd) = 0;
    virtual int setOption(int fd, int level, int name, const void* value, socklen_t size) = 0;
    virtual int getOption(int fd, int level, int name, void* value, socklen_t* size) = 0;
    virtual int bindTo(int fd, const sockaddr_in& address) = 0;
    virtual int connectTo(int fd, const sockaddr_in& address) = 0;
    virtual ssize_t sendTo(int fd, const void* data, std::size_t size,
                           const sockaddr_in& address) = 0;
    // Takes, without waiting, up to count queued datagrams, one per slot: the number taken,
    // or -1 with errno (EAGAIN or EWOULDBLOCK when none is queued).
    virtual int receiveBatch(int fd, ReceiveSlot* slots, unsigned count) = 0;
    virtual int pollFds(pollfd* fds, nfds_t count, int timeoutMs) = 0;

    virtual Clock::time_point now() = 0;
    virtual void sleepFor(Clock::duration duration) = 0;
};

SocketApi& socketApi();
// Tests only; null puts the POSIX implementation back.
void setSocketApi(SocketApi* api);

// An IPv4 socket address; address in network order, port in host order.
sockaddr_in makeAddress(std::uint32_t networkOrderAddress, std::uint16_t port);

}  // namespace zelk
