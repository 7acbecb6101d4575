// The POSIX socket address of an IPv4 endpoint, for the programs and test tools that open
// their own sockets (the engine's go through net/socket_api.h).
#pragma once

#include <netinet/in.h>

#include <cstdint>

namespace zelk {

// address in network order, port in host order.
sockaddr_in socketAddress(std::uint32_t networkOrderAddress, std::uint16_t port);

}  // namespace zelk
