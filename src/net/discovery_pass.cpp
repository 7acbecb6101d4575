#include "net/discovery_pass.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <span>

#include "net/discovery_options.h"
#include "net/discovery_worker.h"
#include "net/engine_timings.h"
#include "net/group_send.h"
#include "net/pass_answers.h"
#include "net/socket_api.h"
#include "net/socket_wait.h"
#include "net/ui_bridge.h"
#include "protocol/reply_decoder.h"
#include "registry/device_list.h"

namespace zelk {

void sendDiscoveryRequest(int socket, const MacAddress& mac) {
    sendPacketToGroup(socket, writeDiscoveryRequest(g_packetBuffer, mac));
}

namespace {

using Clock = SocketApi::Clock;

// A burst is drained in batches of this many datagrams, each into its own buffer of the
// packet buffer's size. Guarded by g_deviceLock, like g_packetBuffer.
constexpr unsigned kBatch = 64;
std::array<std::array<std::uint8_t, kPacketBufferSize>, kBatch> g_batchBuffers;

constexpr std::size_t kAppendsAhead = 4;

PassAnswers g_passAnswers;  // guarded by g_deviceLock

std::mutex g_statsLock;
DiscoveryPassStats g_lastStats;

// Stores the datagram when it is a discovery reply; true when the list changed.
bool takeDatagram(std::span<const std::uint8_t> datagram, std::uint32_t source,
                  std::uint32_t answeredOn, DeviceRecord& record, AdapterPassStats& stats) {
    if (datagram.size() < kHeaderSize || !hasMagic(datagram)) {
        ++stats.malformed;
        return false;
    }
    // The decoder fills every field of a discovery reply, so only the type that decides
    // whether one was read needs clearing; the whole record at the kernel's pace costs more.
    record.messageType = 0;
    // The result code is not consulted: a reply whose walk stopped early is still a device.
    decodeReply(datagram, record, nullptr);
    if (record.messageType != static_cast<std::uint8_t>(MessageType::DiscoveryReply)) {
        ++stats.skipped;
        return false;
    }
    // The pass holds g_deviceLock, so the list is used directly: no lock per datagram.
    const DeviceList::Place place = g_deviceList.placeOf(record.mac);
    const bool listed = place.position != DeviceList::npos;
    if (!listed && g_deviceList.count() >= kMaxDevices) {
        ++stats.ignoredBeyondCap;
        return false;
    }
    const std::size_t position = listed ? place.position : g_deviceList.count();
    const DeviceRecord* stored = listed ? &g_deviceList.at(position) : nullptr;
    switch (g_passAnswers.note(position, record, source, answeredOn, stored)) {
        case PassAnswers::Verdict::Conflict:
            ++stats.conflicting;
            return g_deviceList.flagConflict(record.mac);
        case PassAnswers::Verdict::Repeat:  // the list holds it, maybe from another adapter
            ++stats.stored;
            g_deviceList.addAdapters(record.mac, answeredOn);
            return true;
        case PassAnswers::Verdict::First:
            break;
    }
    record.answeredOn = answeredOn;
    g_deviceList.addOrReplaceAt(place, record);  // below the cap or listed: cannot be refused
    ++stats.stored;
    return true;
}

// Replies name their MAC in their first field as a rule; where one does not, its look-up
// simply finds nothing fetched ahead.
void prefetchBatch(const ReceiveSlot* slots, int count) {
    constexpr std::size_t kMacAt = kHeaderSize + 2;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* data = slots[i].data;
        if (slots[i].length < kMacAt + 6 || data[kHeaderSize] != std::uint8_t(FieldTag::MacField) ||
            data[kHeaderSize + 1] != 6)
            continue;
        MacAddress mac;
        std::memcpy(mac.data(), data + kMacAt, 6);
        g_deviceList.prefetchLookUp(mac);
    }
}

struct PassClock {
    Clock::time_point hardEnd;   // the pass deadline
    Clock::time_point quietEnd;  // a quiet period after the last stored reply
};

// Reads what is queued until the socket would block, so that a burst is taken at the
// kernel's pace instead of one wait per datagram. Stops at the deadline even under a
// flood that never lets the socket run dry.
void drainSocket(const SearchSocket& socket, DeviceRecord& record, PassClock& clock,
                 AdapterPassStats& stats) {
    SocketApi& net = socketApi();
    const auto quiet = engineTimings().quietPeriod;
    const std::uint32_t answeredOn = socket.adapterIndex >= 0 ? 1u << socket.adapterIndex : 0u;
    std::array<ReceiveSlot, kBatch> slots;
    bool storedAny = false;
    for (;;) {
        for (unsigned i = 0; i < kBatch; ++i)
            slots[i] = {g_batchBuffers[i].data(), kPacketBufferSize, 0};
        const int received = net.receiveBatch(socket.fd, slots.data(), kBatch);
        // Nothing more queued, or a receive that failed: both go back to the wait, which
        // reports a socket that has really gone bad.
        if (received <= 0) break;
        prefetchBatch(slots.data(), received);
        bool storedHere = false;
        for (int i = 0; i < received; ++i) {
            // A few records ahead: far enough for the memory to arrive in time, near
            // enough not to flood the processor with requests at a batch's start.
            g_deviceList.prefetchAppend(kAppendsAhead);
            const std::span<const std::uint8_t> datagram(slots[i].data, slots[i].length);
            storedHere |= takeDatagram(datagram, slots[i].source, answeredOn, record, stats);
        }
        const Clock::time_point now = net.now();
        if (storedHere) {
            clock.quietEnd = now + quiet;
            storedAny = true;
        }
        if (now >= clock.hardEnd) break;
        if (received < static_cast<int>(kBatch)) break;  // the queue ran dry
    }
    g_deviceList.touchAhead();  // while nothing is queued
    if (storedAny) uiBridge().postMessage(UpdateDiscovery);
}

void sendRound(const std::vector<SearchSocket>& sockets, const std::vector<bool>& live,
               std::vector<AdapterPassStats>& stats) {
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        if (!live[i]) continue;
        const std::size_t length = writeDiscoveryRequest(g_packetBuffer, kAllDevicesMac);
        const ssize_t sent = sendPacketToGroup(sockets[i].fd, length);
        if (sent < 0)
            stats[i].sendError = errno;
        else
            ++stats[i].requestsSent;
    }
}

// Read once per pass, and only when a named adapter took part: the system's routing has
// nothing to lose.
void noteLostAdapters(std::vector<AdapterPassStats>& stats) {
    const bool named = std::any_of(stats.begin(), stats.end(),
                                   [](const AdapterPassStats& s) { return !s.name.empty(); });
    if (!named) return;
    const std::vector<InterfaceState> interfaces = readInterfaces();
    for (AdapterPassStats& adapter : stats)
        adapter.lost = adapterLoss(interfaces, adapter.name, adapter.hostOrder);
}

DiscoveryPassStats totalled(std::vector<AdapterPassStats> adapters, bool endedByDeadline) {
    DiscoveryPassStats total;
    for (const AdapterPassStats& adapter : adapters) {
        total.stored += adapter.stored;
        total.conflicting += adapter.conflicting;
        total.ignoredBeyondCap += adapter.ignoredBeyondCap;
        total.malformed += adapter.malformed;
        total.skipped += adapter.skipped;
    }
    total.endedByDeadline = endedByDeadline;
    total.adapters = std::move(adapters);
    return total;
}

enum class PollEnd { Waited, Failed };

// One wait on every live socket, then a drain of each that is ready. A socket that is no
// longer valid is left out while others remain; the last one fails the pass as before.
PollEnd waitAndDrain(const std::vector<SearchSocket>& sockets, std::vector<bool>& live,
                     std::chrono::milliseconds left, DeviceRecord& record, PassClock& clock,
                     std::vector<AdapterPassStats>& stats, int& failedWait) {
    SocketApi& net = socketApi();
    std::vector<pollfd> fds;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        if (!live[i]) continue;
        fds.push_back({sockets[i].fd, POLLIN, 0});
        which.push_back(i);
    }
    const int ready = net.pollFds(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) return PollEnd::Waited;  // the caller waits for the rest
    if (ready < 0) {
        failedWait = ready;
        return PollEnd::Failed;
    }
    for (std::size_t k = 0; k < fds.size(); ++k) {
        const std::size_t i = which[k];
        if (fds[k].revents & POLLNVAL) {
            live[i] = false;
            stats[i].socketLost = true;
            continue;
        }
        if (fds[k].revents & (POLLIN | POLLERR | POLLHUP))
            drainSocket(sockets[i], record, clock, stats[i]);
    }
    if (std::find(live.begin(), live.end(), true) == live.end()) {
        failedWait = -1;
        return PollEnd::Failed;
    }
    return PollEnd::Waited;
}

enum class PassEnd { Quiet, Deadline, WaitFailed };

// Under g_deviceLock: the requests, requestSpacing apart, and the replies until a quiet
// period after the last request or the pass deadline ends it.
PassEnd exchangeRequests(const std::vector<SearchSocket>& sockets,
                         std::vector<AdapterPassStats>& stats, int& failedWait) {
    using std::chrono::milliseconds;
    SocketApi& net = socketApi();
    const EngineTimings timings = engineTimings();
    const int requests = discoveryOptions().requests;
    std::vector<bool> live(sockets.size(), true);
    sendRound(sockets, live, stats);
    int sent = 1;
    const Clock::time_point start = net.now();
    Clock::time_point nextSend = start + timings.requestSpacing;
    PassClock clock{start + passBound(), start + timings.quietPeriod};
    DeviceRecord record{};
    while (!sockets.empty()) {
        // Every request goes out before a quiet period may end the pass.
        const Clock::time_point wake = sent < requests ? std::min(nextSend, clock.hardEnd)
                                                       : std::min(clock.quietEnd, clock.hardEnd);
        const auto left = std::chrono::ceil<milliseconds>(wake - net.now());
        if (left > milliseconds::zero()) {
            // Waiting again would likely fail again, with another box.
            if (waitAndDrain(sockets, live, left, record, clock, stats, failedWait) ==
                PollEnd::Failed)
                return PassEnd::WaitFailed;
            continue;
        }
        if (sent >= requests || net.now() >= clock.hardEnd)
            return clock.hardEnd <= clock.quietEnd ? PassEnd::Deadline : PassEnd::Quiet;
        sendRound(sockets, live, stats);
        ++sent;
        nextSend += timings.requestSpacing;
        clock.quietEnd = std::max(clock.quietEnd, net.now() + timings.quietPeriod);
    }
    return PassEnd::Quiet;
}

void reportFailedWait(int failedWait) {
    std::snprintf(g_errorText, sizeof g_errorText, "Network Problem \n\nSelect error code: %d",
                  failedWait);
    uiBridge().showErrorBox(g_errorText, "Error");
}

}  // namespace

DiscoveryPassStats runDiscoveryPass(const std::vector<SearchSocket>& sockets) {
    std::vector<AdapterPassStats> stats;
    for (const SearchSocket& socket : sockets)
        stats.push_back({socket.adapterIndex, socket.name, socket.hostOrder});
    int failedWait = 0;
    PassEnd end = PassEnd::Quiet;
    {
        std::lock_guard lock(g_deviceLock);
        g_passAnswers.clear();
        // A copy the window still shows is made here, not inside the burst that follows.
        g_deviceList.prepareForChanges();
        g_deviceList.touchAhead();
        end = exchangeRequests(sockets, stats, failedWait);
        g_deviceList.releaseAhead();
    }
    noteLostAdapters(stats);
    DiscoveryPassStats total = totalled(std::move(stats), end == PassEnd::Deadline);
    {
        std::lock_guard lock(g_statsLock);
        g_lastStats = total;
    }
    // Only now: the box runs on the UI thread, which may be waiting for the lock.
    if (end == PassEnd::WaitFailed) reportFailedWait(failedWait);
    return total;
}

DiscoveryPassStats lastDiscoveryPassStats() {
    std::lock_guard lock(g_statsLock);
    return g_lastStats;
}

}  // namespace zelk
