/*
 * Hands the front of g_packetBuffer to the socket layer; the group's address is held in host
 * order, hence the htonl.
 */
#include "net/group_send.h"

#include <arpa/inet.h>

#include "net/discovery_worker.h"
#include "net/socket_api.h"
#include "protocol/packet_format.h"

namespace zelk {

ssize_t sendPacketToGroup(int socket, std::size_t length) {
    return socketApi().sendTo(socket, g_packetBuffer.data(), length,
                              makeAddress(htonl(kDiscoveryGroupHostOrder), kDiscoveryPort));
}

}  // namespace zelk
