#include "net/discovery_pass.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <span>

#include "net/discovery_worker.h"
#include "net/engine_timings.h"
#include "net/pass_answers.h"
#include "net/socket_api.h"
#include "net/socket_wait.h"
#include "net/ui_bridge.h"
#include "protocol/reply_decoder.h"
#include "registry/device_list.h"

namespace zelk {

void sendDiscoveryRequest(int socket, const MacAddress& mac) {
    const std::size_t length = writeDiscoveryRequest(g_packetBuffer, mac);
    socketApi().sendTo(socket, g_packetBuffer.data(), length,
                       makeAddress(htonl(kDiscoveryGroupHostOrder), kDiscoveryPort));
}

namespace {

using Clock = SocketApi::Clock;

// A burst is drained in batches of this many datagrams, each into its own buffer of the
// packet buffer's size. Guarded by g_deviceLock, like g_packetBuffer.
constexpr unsigned kBatch = 64;
std::array<std::array<std::uint8_t, kPacketBufferSize>, kBatch> g_batchBuffers;

PassAnswers g_passAnswers;  // guarded by g_deviceLock

std::atomic<bool> g_updatePending{false};

std::mutex g_statsLock;
DiscoveryPassStats g_lastStats;

// Stores the datagram when it is a discovery reply; true when the list changed.
bool takeDatagram(std::span<const std::uint8_t> datagram, std::uint32_t source,
                  DeviceRecord& record, DiscoveryPassStats& stats) {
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
    switch (g_passAnswers.note(record, source)) {
        case PassAnswers::Verdict::Conflict:
            ++stats.conflicting;
            return flagConflictingDevice(record.mac);
        case PassAnswers::Verdict::Repeat:  // the list holds it already
            ++stats.stored;
            return true;
        case PassAnswers::Verdict::First:
            break;
    }
    if (addOrReplaceDevice(record) == StoreResult::RefusedByCap) {
        g_passAnswers.forget(record.mac);
        ++stats.ignoredBeyondCap;
        return false;
    }
    ++stats.stored;
    return true;
}

struct PassClock {
    Clock::time_point hardEnd;   // the pass deadline
    Clock::time_point quietEnd;  // a quiet period after the last stored reply
};

// Reads what is queued until the socket would block, so that a burst is taken at the
// kernel's pace instead of one wait per datagram. Stops at the deadline even under a
// flood that never lets the socket run dry.
void drainSocket(int socket, DeviceRecord& record, PassClock& clock, DiscoveryPassStats& stats) {
    SocketApi& net = socketApi();
    const auto quiet = engineTimings().quietPeriod;
    std::array<ReceiveSlot, kBatch> slots;
    bool storedAny = false;
    for (;;) {
        for (unsigned i = 0; i < kBatch; ++i)
            slots[i] = {g_batchBuffers[i].data(), kPacketBufferSize, 0};
        const int received = net.receiveBatch(socket, slots.data(), kBatch);
        // Nothing more queued, or a receive that failed: both go back to the wait, which
        // reports a socket that has really gone bad.
        if (received <= 0) break;
        bool storedHere = false;
        for (int i = 0; i < received; ++i) {
            const std::span<const std::uint8_t> datagram(slots[i].data, slots[i].length);
            storedHere |= takeDatagram(datagram, slots[i].source, record, stats);
        }
        const Clock::time_point now = net.now();
        if (storedHere) {
            clock.quietEnd = now + quiet;
            storedAny = true;
        }
        if (now >= clock.hardEnd) break;
        if (received < static_cast<int>(kBatch)) break;  // the queue ran dry
    }
    if (storedAny && !g_updatePending.exchange(true)) uiBridge().postMessage(UpdateDiscovery);
}

}  // namespace

void runDiscoveryPass(int socket) {
    using std::chrono::ceil;
    using std::chrono::milliseconds;
    int failedWait = 0;
    bool waitFailed = false;
    DiscoveryPassStats stats;
    {
        std::lock_guard lock(g_deviceLock);
        SocketApi& net = socketApi();
        const EngineTimings timings = engineTimings();
        g_passAnswers.clear();
        // A copy the window still shows is made here, not inside the burst that follows.
        g_deviceList.prepareForChanges();
        sendDiscoveryRequest(socket, kAllDevicesMac);
        const Clock::time_point start = net.now();
        PassClock clock{start + timings.passDeadline, start + timings.quietPeriod};
        DeviceRecord record;
        for (;;) {
            const Clock::time_point end = std::min(clock.quietEnd, clock.hardEnd);
            const auto left = ceil<milliseconds>(end - net.now());
            if (left <= milliseconds::zero()) {
                stats.endedByDeadline = clock.hardEnd <= clock.quietEnd;
                break;
            }
            const WaitOutcome wait = waitForSocket(socket, POLLIN, left);
            if (wait.result == WaitResult::TimedOut) continue;  // the top decides which end
            if (wait.result != WaitResult::Ready) {
                // Ends the pass: waiting again would likely fail again, with another box.
                waitFailed = true;
                failedWait = wait.pollResult;
                break;
            }
            drainSocket(socket, record, clock, stats);
        }
    }
    {
        std::lock_guard lock(g_statsLock);
        g_lastStats = stats;
    }
    if (waitFailed) {
        std::snprintf(g_errorText, sizeof g_errorText, "Network Problem \n\nSelect error code: %d",
                      failedWait);
        uiBridge().showErrorBox(g_errorText, "Error");
    }
}

DiscoveryPassStats lastDiscoveryPassStats() {
    std::lock_guard lock(g_statsLock);
    return g_lastStats;
}

void updateDiscoveryHandled() {
    g_updatePending.store(false);
}

}  // namespace zelk
