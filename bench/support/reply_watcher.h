// Every discovery reply (a UDP datagram whose payload starts "ZELK", type 2; the simulator's
// sending threads use ports of their own) that lo delivers, with the kernel's
// receive time (SO_TIMESTAMPNS on a packet socket, CLOCK_REALTIME): the benches time their
// tails from the last reply's arrival as the kernel saw it, not from an event of the
// program under test. Needs root in the namespace (a packet socket).
#pragma once

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace zelk::bench {

// CLOCK_REALTIME in seconds, the clock of the kernel's receive times.
inline double realtimeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

class ReplyWatcher {
  public:
    ~ReplyWatcher() {
        if (m_thread.joinable()) stop();
        if (m_fd >= 0) close(m_fd);
    }
    bool open() {
        m_fd = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
        if (m_fd < 0) return false;
        sockaddr_ll where{};
        where.sll_family = AF_PACKET;
        where.sll_protocol = htons(ETH_P_IP);
        where.sll_ifindex = static_cast<int>(if_nametoindex("lo"));
        const int on = 1, size = 64 << 20;
        setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
        return bind(m_fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
    }
    void start() {
        // What lo delivered before (another receiver's burst) is not this run's.
        static unsigned char stale[65536];
        while (recv(m_fd, stale, sizeof stale, MSG_DONTWAIT) >= 0) {
        }
        m_replies = 0;
        m_first = 0;
        m_last = 0;
        m_stop = false;
        m_thread = std::thread([this] { drain(); });
    }
    // Waits a little for the last packets first.
    void stop() {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        m_stop = true;
        m_thread.join();
    }
    int replies() const { return m_replies.load(); }
    // The kernel's receive time of the last reply so far (CLOCK_REALTIME seconds).
    double lastReply() const { return m_last.load(); }
    // The same of the first reply (0 before one came).
    double firstReply() const { return m_first.load(); }

  private:
    void drain() {
        std::vector<unsigned char> packet(65536);
        char control[256];
        for (;;) {
            pollfd wait{m_fd, POLLIN, 0};
            if (poll(&wait, 1, 50) <= 0) {
                if (m_stop) return;
                continue;
            }
            iovec io{packet.data(), packet.size()};
            sockaddr_ll from{};
            msghdr message{};
            message.msg_name = &from;
            message.msg_namelen = sizeof from;
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const ssize_t length = recvmsg(m_fd, &message, 0);
            if (length < static_cast<ssize_t>(sizeof(iphdr) + sizeof(udphdr))) continue;
            if (from.sll_pkttype == PACKET_OUTGOING) continue;  // lo shows each packet twice
            const auto* ip = reinterpret_cast<const iphdr*>(packet.data());
            if (ip->protocol != IPPROTO_UDP) continue;
            const std::size_t payload = ip->ihl * 4u + sizeof(udphdr);
            static constexpr unsigned char kReplyHeader[] = {'Z', 'E', 'L', 'K', 0, 2};
            if (static_cast<std::size_t>(length) < payload + sizeof kReplyHeader ||
                std::memcmp(packet.data() + payload, kReplyHeader, sizeof kReplyHeader) != 0)
                continue;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec at{};
                    std::memcpy(&at, CMSG_DATA(c), sizeof at);
                    m_last = double(at.tv_sec) + double(at.tv_nsec) / 1e9;
                    if (m_first.load() == 0) m_first = m_last.load();
                }
            }
            ++m_replies;
        }
    }

    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_replies{0};
    std::atomic<double> m_first{0};
    std::atomic<double> m_last{0};
};

}  // namespace zelk::bench
