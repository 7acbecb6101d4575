// The one way a request leaves: to the devices' multicast group and port, never to a
// device's own address, so that a device without a usable address hears it too.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace zelk {

// Sends the first length bytes of g_packetBuffer to 224.0.5.128:2362 through socket; the
// caller holds g_deviceLock. The socket layer's result: bytes sent, or -1 with errno.
ssize_t sendPacketToGroup(int socket, std::size_t length);

}  // namespace zelk
