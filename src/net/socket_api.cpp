/*
 * Forwards socket calls to the system and hands out the implementation the engine goes through.
 * socketApi() returns the replacement held in one atomic pointer or, while that is null, the POSIX
 * object, which is made on first use. Errors pass through as the system's return value and errno.
 * receiveBatch also translates between the caller's slots and the kernel's message headers.
 */
#include "net/socket_api.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include "protocol/socket_address.h"

namespace zelk {
namespace {

class PosixSocketApi final : public SocketApi {
  public:
    int startup() override { return 0; }
    int openSocket(int type) override { return ::socket(AF_INET, type, 0); }
    int closeSocket(int fd) override { return ::close(fd); }
    int setOption(int fd, int level, int name, const void* value, socklen_t size) override {
        return ::setsockopt(fd, level, name, value, size);
    }
    int getOption(int fd, int level, int name, void* value, socklen_t* size) override {
        return ::getsockopt(fd, level, name, value, size);
    }
    int bindTo(int fd, const sockaddr_in& address) override {
        return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    int connectTo(int fd, const sockaddr_in& address) override {
        return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    ssize_t sendTo(int fd, const void* data, std::size_t size,
                   const sockaddr_in& address) override {
        return ::sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&address),
                        sizeof address);
    }
    int receiveBatch(int fd, ReceiveSlot* slots, unsigned count) override {
        // One system call for many datagrams: at the rate a burst arrives, a call per
        // datagram costs more than the datagrams' own handling.
        constexpr unsigned kChunk = 64;
        // Only the headers used are set, each whole, rather than all 6 KB of them cleared
        // on every call.
        mmsghdr messages[kChunk];
        iovec parts[kChunk];
        sockaddr_in sources[kChunk];
        // A larger count is cut to the arrays' size: with 100 slots, one call fills at most 64,
        // and the rest of the queue needs another call.
        const unsigned taken = std::min(count, kChunk);
        for (unsigned i = 0; i < taken; ++i) {
            parts[i] = {slots[i].data, slots[i].size};
            // The kernel overwrites msg_namelen with the sender address's real length, so it has
            // to be set anew before every receive.
            messages[i].msg_hdr = {.msg_name = &sources[i],
                                   .msg_namelen = sizeof sources[i],
                                   .msg_iov = &parts[i],
                                   .msg_iovlen = 1,
                                   .msg_control = nullptr,
                                   .msg_controllen = 0,
                                   .msg_flags = 0};
            messages[i].msg_len = 0;
        }
        // MSG_DONTWAIT keeps the call from blocking even on a socket opened without SOCK_NONBLOCK.
        const int received = ::recvmmsg(fd, messages, taken, MSG_DONTWAIT, nullptr);
        // On -1 the loop doesn't run, so errno reaches the caller as recvmmsg left it. Slots from
        // received onwards keep their old length and source.
        for (int i = 0; i < received; ++i) {
            slots[i].length = messages[i].msg_len;
            slots[i].source = sources[i].sin_addr.s_addr;
        }
        return received;
    }
    int pollFds(pollfd* fds, nfds_t count, int timeoutMs) override {
        return ::poll(fds, count, timeoutMs);
    }
    Clock::time_point now() override { return Clock::now(); }
    void sleepFor(Clock::duration duration) override { std::this_thread::sleep_for(duration); }
};

// Never destroyed: a worker may still be inside a call while the process ends.
SocketApi& posixSocketApi() {
    static auto* api = new PosixSocketApi;
    return *api;
}

std::atomic<SocketApi*> g_socketApi{nullptr};

}  // namespace

SocketApi& socketApi() {
    // The acquire pairs with the release in setSocketApi, so a thread that sees the new pointer
    // also sees the object behind it fully built.
    SocketApi* api = g_socketApi.load(std::memory_order_acquire);
    return api ? *api : posixSocketApi();
}

// Only the pointer is kept: the caller still owns the object and must keep it alive while it is
// installed or a reference to it is in use.
void setSocketApi(SocketApi* api) {
    g_socketApi.store(api, std::memory_order_release);
}

sockaddr_in makeAddress(std::uint32_t networkOrderAddress, std::uint16_t port) {
    return socketAddress(networkOrderAddress, port);
}

}  // namespace zelk
