// One discovery exchange: a request to every device, then replies for as long as they keep
// coming less than the quiet period apart. Runs on the worker thread.
//
// The pass holds g_deviceLock from before the request until the quiet period has passed,
// so it never interleaves with an address assignment on the socket and the packet buffer.
// A failed wait is shown only after the lock is released, since the box runs on the UI
// thread and that thread may be waiting for the lock.
#pragma once

#include "protocol/packet_format.h"

namespace zelk {

void runDiscoveryPass(int socket);
// Lays the 14-byte request out in g_packetBuffer and sends it to the group; the send's
// result is not examined. The caller holds g_deviceLock.
void sendDiscoveryRequest(int socket, const MacAddress& mac);

}  // namespace zelk
