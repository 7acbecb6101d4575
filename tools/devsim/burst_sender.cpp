/*
 * Splits a list of datagrams into contiguous shares and sends each from its own thread and socket,
 * in batches handed to the kernel by sendmmsg. The calling thread makes all sockets and shares
 * first, then takes the start time and releases the waiting threads through an atomic flag. Each
 * thread writes only its own share's counters, so they need no lock; they are added up after the
 * join. The datagrams and the address are used in place, without copying, until the threads have
 * ended.
 */
#include "devsim/burst_sender.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace zelk::devsim {
namespace {

constexpr unsigned kBatch = 256;  // datagrams per sendmmsg call
constexpr int kSendBuffer = 8 * 1024 * 1024;
// That makes at least 10000 x 50 us = 0.5 s of waiting before a datagram is given up.
constexpr int kRetries = 10000;  // of 50 us each, for a send buffer that stays full

// The range is half open: from is sent, to is not. The counters belong to one thread until it is
// joined.
struct Share {
    std::size_t from = 0, to = 0;
    std::size_t sent = 0, failed = 0;
};

void sendShare(int fd, const sockaddr_in& address,
               const std::vector<std::vector<std::uint8_t>>& datagrams, Share& share,
               double ratePerSecond, std::chrono::steady_clock::time_point start) {
    // Both arrays are sized once and reused for each batch; they must not grow, since every
    // message header points into parts.
    std::vector<iovec> parts(kBatch);
    std::vector<mmsghdr> messages(kBatch);
    for (std::size_t next = share.from; next < share.to;) {
        const unsigned count =
            static_cast<unsigned>(std::min<std::size_t>(kBatch, share.to - next));
        for (unsigned i = 0; i < count; ++i) {
            const auto& bytes = datagrams[next + i];
            parts[i] = {const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
            messages[i] = {};
            messages[i].msg_hdr.msg_name = const_cast<sockaddr_in*>(&address);
            messages[i].msg_hdr.msg_namelen = sizeof address;
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        unsigned done = 0;
        int retries = 0;
        while (done < count) {
            // The kernel may take fewer than asked: if 100 of 256 go out, done becomes 100 and the
            // next call offers the remaining 156.
            const int n = sendmmsg(fd, &messages[done], count - done, 0);
            if (n > 0) {
                done += static_cast<unsigned>(n);
                retries = 0;
                continue;
            }
            // An error concerns the first datagram not yet sent. Only a success resets the count,
            // so once the retries are used up, further failures in the same batch are given up
            // without another wait.
            if ((errno == ENOBUFS || errno == EAGAIN || errno == EINTR) && retries++ < kRetries) {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                continue;
            }
            ++share.failed;  // this one is given up; the rest go on
            ++done;
        }
        // The whole batch is counted here and the failures come off at the end: 300 datagrams with
        // 2 failures give 256 + 44 - 2 = 298.
        share.sent += count;
        next += count;
        // Pacing works per batch, not per datagram: at 1000 a second, the first 256 go out
        // together and the next batch is due 0.256 s after the start.
        if (ratePerSecond > 0) {
            // Paced by the whole share's schedule, so short stalls are made up for.
            const auto due =
                start +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(double(next - share.from) / ratePerSecond));
            std::this_thread::sleep_until(due);
        }
    }
    share.sent -= share.failed;
}

}  // namespace

BurstFigures sendBurst(const Endpoint& to, const std::vector<std::vector<std::uint8_t>>& datagrams,
                       int threads, double ratePerSecond) {
    BurstFigures figures;
    // There is at least one thread and never more than datagrams: 8 threads for 3 datagrams become
    // 3, and an empty list gets one thread with nothing to do. The divisions by the number of
    // shares rely on this.
    threads = std::max(
        1, std::min<int>(threads, static_cast<int>(std::max<std::size_t>(1, datagrams.size()))));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The address is stored as it is, so it must already be in network byte order, while the port
    // is converted from host order.
    address.sin_addr.s_addr = to.ip;
    address.sin_port = htons(to.port);

    std::vector<int> sockets;
    for (int t = 0; t < threads; ++t) {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            figures.error = std::string("cannot create a sending socket: ") + std::strerror(errno);
            for (int open : sockets) close(open);
            return figures;
        }
        // The forced size may exceed the system's limit but needs a privilege; without it the
        // ordinary option is tried, which the kernel caps. Neither has to succeed.
        if (setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &kSendBuffer, sizeof kSendBuffer) != 0)
            setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
        sockets.push_back(fd);
    }
    std::vector<Share> shares(static_cast<std::size_t>(threads));
    for (std::size_t t = 0; t < shares.size(); ++t) {
        // Multiplying before dividing leaves no gap or overlap: 10 datagrams on 3 threads give
        // 0-3, 3-6 and 6-10.
        shares[t].from = datagrams.size() * t / shares.size();
        shares[t].to = datagrams.size() * (t + 1) / shares.size();
    }

    // All threads wait at the start line, so the burst is as dense as they can make it.
    std::atomic<bool> go{false};
    std::chrono::steady_clock::time_point start;
    std::vector<std::thread> senders;
    // A rate of 0 stays 0 for each thread, which turns the pacing off.
    const double threadRate = ratePerSecond / double(shares.size());
    for (std::size_t t = 0; t < shares.size(); ++t) {
        senders.emplace_back([&, t] {
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            sendShare(sockets[t], address, datagrams, shares[t], threadRate, start);
        });
    }
    // The start time must be written before the release store: the threads read it after their
    // acquire load sees the flag, and that order is what makes the plain variable visible to them.
    start = std::chrono::steady_clock::now();
    go.store(true, std::memory_order_release);
    for (std::thread& sender : senders) sender.join();
    figures.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const Share& share : shares) {
        figures.sent += share.sent;
        figures.failed += share.failed;
    }
    for (int fd : sockets) close(fd);
    return figures;
}

}  // namespace zelk::devsim
