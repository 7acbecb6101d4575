/*
 * Receives requests and sends datagrams in three ways. Answers normally wait in m_queue, ordered
 * by due time, until sendDue passes them to the kernel in batches. When send threads or a flood
 * are configured, the answers to a discovery request bypass the queue and go out as one burst.
 * Chatter is a repeated burst to the latest discovery sender, timed by the event loop.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "devsim/burst_sender.h"
#include "devsim/error_text.h"
#include "devsim/simulator_runtime.h"
#include "protocol/socket_address.h"

namespace zelk::devsim {
namespace {

constexpr std::size_t kReceiveBytes = 65536;  // the largest UDP datagram fits whole
constexpr std::size_t kBatch = 256;           // datagrams per sendmmsg call

}  // namespace

// Takes at most 1024 datagrams per call, so steady traffic cannot keep the loop from its other
// work. The static buffer keeps 64 KiB off the stack and is overwritten by the next datagram.
void SimulatorRuntime::receiveDatagrams() {
    static std::uint8_t buffer[kReceiveBytes];
    for (int n = 0; n < 1024; ++n) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // The flag makes only this call non-blocking, since sending relies on the socket being
        // able to block. A result of 0 is an empty datagram and is handled like any other.
        const ssize_t got = recvfrom(m_udp, buffer, sizeof buffer, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) return;
        const Endpoint sender{from.sin_addr.s_addr, ntohs(from.sin_port)};
        HandleResult result = m_simulator.handle(
            std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(got)), sender);
        logLine(result.logLine);
        for (const AddressChange& change : result.changes) {
            const DeviceConfig& d = m_simulator.devices()[change.device].config;
            logLine("address device=" + macString(d.mac) + " old=" + ipv4String(change.oldIp) +
                    " ip=" + ipv4String(d.ip) + " mask=" + ipv4String(d.mask) +
                    " gw=" + ipv4String(d.gateway));
            // The listener belongs to the old address, so it is closed before one is opened for
            // the new. A failure is logged and the simulator carries on.
            closeWeb(change.device);
            std::string error;
            if (!openWeb(change.device, error)) logLine("error " + error);
        }
        // Read once per request, so its answers keep their spacing relative to each other.
        const std::int64_t now = nowNs();
        const RunConfig& run = m_simulator.run();
        if (result.discoveryRequest && run.chatter != Chatter::None) {
            // Only the first discovery request starts the chatter clock. Later ones redirect the
            // chatter to their sender without postponing the next batch.
            if (!m_chatterTo) m_chatterDueNs = now + std::int64_t{run.chatterEveryMs} * 1'000'000;
            m_chatterTo = sender;
        }
        if (result.discoveryRequest && (run.sendThreads > 0 || run.floodReplies > 0)) {
            sendAtOnce(sender, std::move(result.sends));
            continue;
        }
        for (OutgoingDatagram& out : result.sends) {
            m_queue.push({now + out.delayUs * 1000, m_sequence++, std::move(out)});
        }
    }
}

// The delays and descriptions of the answers are dropped here: everything goes out together, and
// the log gets one summary line instead of a line per datagram.
void SimulatorRuntime::sendAtOnce(const Endpoint& to, std::vector<OutgoingDatagram> sends) {
    const RunConfig& run = m_simulator.run();
    std::vector<std::vector<std::uint8_t>> datagrams;
    datagrams.reserve(sends.size() + static_cast<std::size_t>(run.floodReplies));
    for (OutgoingDatagram& out : sends) datagrams.push_back(std::move(out.bytes));
    for (int n = 0; n < run.floodReplies; ++n)
        datagrams.push_back(DeviceSimulator::freshReply(m_freshCount++));
    // Built before the clock starts: the figure is the kernel's pace, not the building.
    const BurstFigures figures =
        sendBurst(to, datagrams, std::max(1, run.sendThreads), double(run.sendRate));
    if (!figures.error.empty()) logLine("error " + figures.error);
    char rate[64];
    // 5000 datagrams in 0.25 s are logged as seconds=0.250000 rate=20000; a time of zero gives
    // rate 0 instead of a division by zero.
    std::snprintf(rate, sizeof rate, " seconds=%.6f rate=%.0f", figures.seconds,
                  figures.seconds > 0 ? double(figures.sent) / figures.seconds : 0.0);
    logLine("burst to=" + formatEndpoint(to) + " sent=" + std::to_string(figures.sent) +
            " failed=" + std::to_string(figures.failed) +
            " threads=" + std::to_string(std::max(1, run.sendThreads)) + rate);
}

// Needs m_chatterTo to be set, which run checks. Fresh replies draw on the same counter as the
// flood, so the two do not repeat each other's numbers.
void SimulatorRuntime::sendChatter() {
    const RunConfig& run = m_simulator.run();
    std::vector<std::vector<std::uint8_t>> datagrams;
    for (int n = 0; n < run.chatterBatch; ++n) {
        if (run.chatter == Chatter::Junk) {
            datagrams.push_back({'Z', 'E', 'L', 'K'});
        } else {
            datagrams.push_back(DeviceSimulator::freshReply(m_freshCount++));
        }
    }
    const BurstFigures figures = sendBurst(*m_chatterTo, datagrams, 1);
    logLine("chatter to=" + formatEndpoint(*m_chatterTo) + " kind=" +
            nameOf(kChatterNames, run.chatter) + " sent=" + std::to_string(figures.sent));
}

void SimulatorRuntime::sendDue() {
    const std::int64_t now = nowNs();
    std::vector<Scheduled> due;
    while (!m_queue.empty() && m_queue.top().dueNs <= now && due.size() < kBatch) {
        // top() is const, so the cast is what allows moving the bytes out instead of copying them.
        // The pop that follows compares only dueNs and sequence, which a move leaves intact, so
        // the heap order holds.
        due.push_back(std::move(const_cast<Scheduled&>(m_queue.top())));
        m_queue.pop();
    }
    if (due.empty()) return;
    // The messages point into these vectors and into due, so none of them may be resized until the
    // sending loop is over.
    std::vector<sockaddr_in> addresses(due.size());
    std::vector<iovec> parts(due.size());
    std::vector<mmsghdr> messages(due.size());
    for (std::size_t i = 0; i < due.size(); ++i) {
        OutgoingDatagram& d = due[i].datagram;
        addresses[i] = socketAddress(d.to.ip, d.to.port);
        parts[i] = {d.bytes.data(), d.bytes.size()};
        messages[i] = {};
        messages[i].msg_hdr.msg_name = &addresses[i];
        messages[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    std::size_t sent = 0;
    int retries = 0;
    while (sent < due.size()) {
        // The socket blocks while its send buffer is full, so nothing is dropped here.
        const int n = sendmmsg(m_udp, &messages[sent], static_cast<unsigned>(due.size() - sent), 0);
        if (n > 0) {
            // sendmmsg may accept fewer messages than offered. Only the accepted ones are logged,
            // and the next call starts at the first one left.
            for (std::size_t i = sent; i < sent + static_cast<std::size_t>(n); ++i) {
                const OutgoingDatagram& d = due[i].datagram;
                logLine("send " + formatEndpoint(d.to) + " " + d.description + " length=" +
                        std::to_string(d.bytes.size()) + " bytes=" + hexMasked(d.bytes));
            }
            sent += static_cast<std::size_t>(n);
            retries = 0;
            continue;
        }
        const int error = errno;
        // Passing shortages are retried after 1 ms, up to 100 times in a row. Only a successful
        // send resets the count, so once it is used up, further datagrams are given up on their
        // first failure.
        if ((error == ENOBUFS || error == EAGAIN || error == EINTR) && retries++ < 100) {
            usleep(1000);
            continue;
        }
        const OutgoingDatagram& d = due[sent].datagram;
        logLine("send-failed " + formatEndpoint(d.to) + " " + d.description +
                " error=" + errorText(error));
        // The error concerns the first unsent datagram; stepping over it lets the rest of the
        // batch go out.
        ++sent;
    }
}

}  // namespace zelk::devsim
