/*
 * Builds an IPv4 socket address: the port is swapped to network order, the address stored as
 * given.
 */
#include "protocol/socket_address.h"

#include <arpa/inet.h>

namespace zelk {

sockaddr_in socketAddress(std::uint32_t networkOrderAddress, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = networkOrderAddress;
    address.sin_port = htons(port);
    return address;
}

}  // namespace zelk
