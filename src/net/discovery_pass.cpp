#include "net/discovery_pass.h"

#include <poll.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <span>

#include "net/discovery_worker.h"
#include "net/engine_timings.h"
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

// Receives one datagram and stores it when it is a discovery reply. Anything else (a
// stray packet, a late reply of an earlier address assignment) is dropped.
void takeDatagram(int socket, DeviceRecord& record) {
    const ssize_t received =
        socketApi().receive(socket, g_packetBuffer.data(), g_packetBuffer.size());
    if (received <= 0) return;
    std::memset(&record, 0, sizeof record);
    // The result code is not consulted: a reply whose walk stopped early is still a device.
    decodeReply(
        std::span<const std::uint8_t>(g_packetBuffer.data(), static_cast<std::size_t>(received)),
        record, nullptr);
    if (record.messageType != static_cast<std::uint8_t>(MessageType::DiscoveryReply)) return;
    addOrReplaceDevice(record);
    uiBridge().postMessage(UpdateDiscovery);
}

}  // namespace

void runDiscoveryPass(int socket) {
    int failedWait = 0;
    bool waitFailed = false;
    {
        std::lock_guard lock(g_deviceLock);
        sendDiscoveryRequest(socket, kAllDevicesMac);
        DeviceRecord record;
        for (;;) {
            // A fresh quiet period for every wait: the pass ends one quiet period after the
            // last datagram, not after the request.
            const WaitOutcome wait = waitForSocket(socket, POLLIN, engineTimings().quietPeriod);
            if (wait.result == WaitResult::TimedOut) break;
            if (wait.result != WaitResult::Ready) {
                // Ends the pass: waiting again would likely fail again, with another box.
                waitFailed = true;
                failedWait = wait.pollResult;
                break;
            }
            takeDatagram(socket, record);
        }
    }
    if (waitFailed) {
        std::snprintf(g_errorText, sizeof g_errorText, "Network Problem \n\nSelect error code: %d",
                      failedWait);
        uiBridge().showErrorBox(g_errorText, "Error");
    }
}

}  // namespace zelk
