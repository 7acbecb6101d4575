// The baselines a burst's receiver is held to: a plain C loop that sends one discovery
// request from a socket of its own (the receive buffer the engine asks for) and then takes
// the replies with one recv each, or with recvmmsg in batches of 64, until a quiet second.
#pragma once

#include <arpa/inet.h>
#include <linux/io_uring.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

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

// A plain io_uring drain with no engine behind it: one multishot recvmsg per socket that asks
// for the sender, its datagrams written by the kernel into a ring of provided buffers, each
// buffer handed back as soon as it is counted. Raw system calls, one ring for all drains.
// Its sizes are the fastest of those tried on this machine (64 to 4,096 buffers of 1,536 or
// 2,048 bytes; deferred task work beat cooperative); it still drains no faster than recv.
class PlainRing {
  public:
    static constexpr unsigned kBuffers = 256;
    static constexpr unsigned kBufferSize = 2048;

    PlainRing() {
        io_uring_params params{};
        params.flags = IORING_SETUP_CQSIZE | IORING_SETUP_SINGLE_ISSUER |
                       IORING_SETUP_DEFER_TASKRUN | IORING_SETUP_SUBMIT_ALL;
        params.cq_entries = 4 * kBuffers;
        m_fd = static_cast<int>(syscall(__NR_io_uring_setup, 8, &params));
        if (m_fd < 0) return;
        m_ringSize =
            std::max<std::size_t>(params.sq_off.array + params.sq_entries * 4,
                                  params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe));
        m_ring =
            static_cast<std::uint8_t*>(mmap(nullptr, m_ringSize, PROT_READ | PROT_WRITE,
                                            MAP_SHARED | MAP_POPULATE, m_fd, IORING_OFF_SQ_RING));
        m_sqesSize = params.sq_entries * sizeof(io_uring_sqe);
        m_sqes = static_cast<io_uring_sqe*>(mmap(nullptr, m_sqesSize, PROT_READ | PROT_WRITE,
                                                 MAP_SHARED | MAP_POPULATE, m_fd, IORING_OFF_SQES));
        m_sqTail = reinterpret_cast<unsigned*>(m_ring + params.sq_off.tail);
        m_sqMask = *reinterpret_cast<unsigned*>(m_ring + params.sq_off.ring_mask);
        auto* array = reinterpret_cast<unsigned*>(m_ring + params.sq_off.array);
        for (unsigned i = 0; i < params.sq_entries; ++i) array[i] = i;
        m_cqHead = reinterpret_cast<unsigned*>(m_ring + params.cq_off.head);
        m_cqTail = reinterpret_cast<unsigned*>(m_ring + params.cq_off.tail);
        m_cqMask = *reinterpret_cast<unsigned*>(m_ring + params.cq_off.ring_mask);
        m_cqes = reinterpret_cast<io_uring_cqe*>(m_ring + params.cq_off.cqes);
        m_bufRing = static_cast<io_uring_buf_ring*>(
            mmap(nullptr, kBuffers * sizeof(io_uring_buf), PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0));
        m_buffers =
            static_cast<std::uint8_t*>(mmap(nullptr, kBuffers * kBufferSize, PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        io_uring_buf_reg reg{};
        reg.ring_addr = reinterpret_cast<std::uint64_t>(m_bufRing);
        reg.ring_entries = kBuffers;
        reg.bgid = 0;
        if (syscall(__NR_io_uring_register, m_fd, IORING_REGISTER_PBUF_RING, &reg, 1) != 0) {
            close(m_fd);
            m_fd = -1;
            return;
        }
        for (unsigned i = 0; i < kBuffers; ++i) giveBack(i);
        publishBuffers();
        m_header.msg_namelen = sizeof(sockaddr_in);
    }
    ~PlainRing() {
        if (m_fd < 0) return;
        close(m_fd);
        munmap(m_ring, m_ringSize);
        munmap(m_sqes, m_sqesSize);
        munmap(m_bufRing, kBuffers * sizeof(io_uring_buf));
        munmap(m_buffers, kBuffers * kBufferSize);
    }
    bool usable() const { return m_fd >= 0; }

    // Takes what the socket holds, with each sender; the number taken.
    int drain(int fd) {
        int received = 0;
        arm(fd);
        for (;;) {
            // Runs the kernel's deferred work for the ring, which posts the completions.
            syscall(__NR_io_uring_enter, m_fd, m_toSubmit, 0, IORING_ENTER_GETEVENTS, nullptr, 0);
            m_toSubmit = 0;
            unsigned head = *m_cqHead;
            const unsigned tail = std::atomic_ref(*m_cqTail).load(std::memory_order_acquire);
            if (head == tail) break;  // the request waits armed: the socket is empty
            bool rearm = false;
            for (; head != tail; ++head) {
                const io_uring_cqe& cqe = m_cqes[head & m_cqMask];
                if (cqe.flags & IORING_CQE_F_BUFFER) {
                    const unsigned id = cqe.flags >> IORING_CQE_BUFFER_SHIFT;
                    const auto* out =
                        reinterpret_cast<const io_uring_recvmsg_out*>(m_buffers + id * kBufferSize);
                    sockaddr_in sender;
                    std::memcpy(&sender, out + 1, sizeof sender);
                    if (cqe.res > 0) received += sender.sin_family == AF_INET;
                    giveBack(id);
                }
                if (!(cqe.flags & IORING_CQE_F_MORE)) rearm = true;
            }
            std::atomic_ref(*m_cqHead).store(head, std::memory_order_release);
            publishBuffers();
            if (rearm) arm(fd);
        }
        cancel(fd);
        return received;
    }

  private:
    void arm(int fd) {
        io_uring_sqe& sqe = m_sqes[*m_sqTail & m_sqMask];
        std::memset(&sqe, 0, sizeof sqe);
        sqe.opcode = IORING_OP_RECVMSG;
        sqe.fd = fd;
        sqe.addr = reinterpret_cast<std::uint64_t>(&m_header);
        sqe.len = 1;
        sqe.ioprio = IORING_RECV_MULTISHOT;
        sqe.flags = IOSQE_BUFFER_SELECT;
        sqe.buf_group = 0;
        sqe.user_data = 1;
        std::atomic_ref(*m_sqTail).store(*m_sqTail + 1, std::memory_order_release);
        ++m_toSubmit;
    }
    // Ends the armed request, so that the next socket's drain starts alone.
    void cancel(int fd) {
        io_uring_sqe& sqe = m_sqes[*m_sqTail & m_sqMask];
        std::memset(&sqe, 0, sizeof sqe);
        sqe.opcode = IORING_OP_ASYNC_CANCEL;
        sqe.fd = fd;
        sqe.cancel_flags = IORING_ASYNC_CANCEL_FD | IORING_ASYNC_CANCEL_ALL;
        sqe.user_data = 2;
        std::atomic_ref(*m_sqTail).store(*m_sqTail + 1, std::memory_order_release);
        syscall(__NR_io_uring_enter, m_fd, 1, 2, IORING_ENTER_GETEVENTS, nullptr, 0);
        unsigned head = *m_cqHead;
        const unsigned tail = std::atomic_ref(*m_cqTail).load(std::memory_order_acquire);
        for (; head != tail; ++head) {
            const io_uring_cqe& cqe = m_cqes[head & m_cqMask];
            if (cqe.flags & IORING_CQE_F_BUFFER) giveBack(cqe.flags >> IORING_CQE_BUFFER_SHIFT);
        }
        std::atomic_ref(*m_cqHead).store(head, std::memory_order_release);
        publishBuffers();
    }
    void giveBack(unsigned id) {
        // The entries from the ring's start: in C++ the header's flexible array begins later.
        io_uring_buf& entry =
            reinterpret_cast<io_uring_buf*>(m_bufRing)[(m_bufTail++) & (kBuffers - 1)];
        entry.addr = reinterpret_cast<std::uint64_t>(m_buffers + id * kBufferSize);
        entry.len = kBufferSize;
        entry.bid = static_cast<std::uint16_t>(id);
    }
    void publishBuffers() {
        std::atomic_ref(m_bufRing->tail).store(m_bufTail, std::memory_order_release);
    }

    int m_fd = -1;
    std::uint8_t* m_ring = nullptr;
    std::size_t m_ringSize = 0;
    io_uring_sqe* m_sqes = nullptr;
    std::size_t m_sqesSize = 0;
    unsigned* m_sqTail = nullptr;
    unsigned m_sqMask = 0;
    unsigned* m_cqHead = nullptr;
    unsigned* m_cqTail = nullptr;
    unsigned m_cqMask = 0;
    io_uring_cqe* m_cqes = nullptr;
    io_uring_buf_ring* m_bufRing = nullptr;
    std::uint8_t* m_buffers = nullptr;
    std::uint16_t m_bufTail = 0;
    unsigned m_toSubmit = 0;
    msghdr m_header{};
};

}  // namespace zelk::bench
