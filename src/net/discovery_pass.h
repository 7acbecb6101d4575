// One discovery exchange: a request to every device, then replies for as long as they keep
// coming less than the quiet period apart, and never longer than the pass deadline. Runs on
// the worker thread.
//
// The pass holds g_deviceLock from before the request until it ends, so it never
// interleaves with an address assignment on the socket and the packet buffers. Only a
// reply that is stored starts a fresh quiet period: junk, strays and replies refused by the
// list's cap do not, so a talkative host cannot keep the pass (and the lock) for ever. A
// failed wait is shown only after the lock is released, since the box runs on the UI thread
// and that thread may be waiting for the lock.
//
// UpdateDiscovery is posted after each batch of replies that stored one (ui_bridge.h says
// what a bridge does with it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/adapter_loss.h"
#include "net/search_sockets.h"
#include "protocol/packet_format.h"

namespace zelk {

// What one adapter of a pass sent and received.
struct AdapterPassStats {
    int adapterIndex = -1;  // -1: the system's routing
    std::string name;
    std::uint32_t hostOrder = 0;
    int requestsSent = 0;
    int sendError = 0;  // errno of the last request that could not be sent, else 0
    std::size_t stored = 0;
    std::size_t conflicting = 0;
    std::size_t ignoredBeyondCap = 0;
    std::size_t malformed = 0;
    std::size_t skipped = 0;
    bool socketLost = false;  // its socket failed during the pass and was left out
    // What the interface list said of the adapter when the pass ended: one that went away
    // or down meanwhile explains a search that found less, or nothing.
    AdapterLoss lost = AdapterLoss::None;
};

// What one pass received. Every datagram counts in exactly one of the first five.
struct DiscoveryPassStats {
    std::size_t stored = 0;            // discovery replies added, replaced or repeated
    std::size_t conflicting = 0;       // replies for a MAC that differ from its first this pass
    std::size_t ignoredBeyondCap = 0;  // replies with a new MAC while the list was full
    std::size_t malformed = 0;         // not a packet of the protocol: empty, short, wrong magic
    std::size_t skipped = 0;           // a packet of the protocol, but no discovery reply
    bool endedByDeadline = false;      // the pass deadline came before a quiet period
    std::vector<AdapterPassStats> adapters;  // one per socket, in the order given
};

// One pass through every socket: the request goes out through each (the Discovery/Requests
// count of times, requestSpacing apart), and each reply counts for the adapter of the socket
// that received it. The quiet period, the deadline and the statistics are the whole pass's.
// Returns the pass's figures, which lastDiscoveryPassStats() then gives too.
DiscoveryPassStats runDiscoveryPass(const std::vector<SearchSocket>& sockets);
// Lays the 14-byte request out in g_packetBuffer and sends it to the group; the send's
// result is not examined. The caller holds g_deviceLock.
void sendDiscoveryRequest(int socket, const MacAddress& mac);

// Any thread. The figures of the last pass that ended, whoever ran it.
DiscoveryPassStats lastDiscoveryPassStats();

}  // namespace zelk
