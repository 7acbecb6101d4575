// The discovery socket's set-up, shared by the window's discovery worker and zelkctl: a UDP
// socket, close-on-exec, multicast time-to-live 64 and a large receive buffer, then bound to
// a chosen adapter with its multicast interface set to the same address.
//
// Each step reports a failure as the worker shows it (its text and the process exit code),
// and with the errno of the call that failed, so that a command-line caller can say the
// cause in its own words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zelk {

enum class DiscoverySocketStep { Startup, Open, Bind, MulticastInterface };

struct DiscoverySocketFailure {
    DiscoverySocketStep step;
    int exitCode;      // the worker's: -1, -2, -4 or -5
    std::string text;  // the worker's box text
    int systemError;   // errno after the failed call; 0 for the socket layer's start
};

// Starts the socket layer and opens the socket with its options; the options' own failures
// are not reported (discovery works without them). On success socket holds the descriptor.
std::optional<DiscoverySocketFailure> openDiscoverySocket(int& socket);
// Binds the socket to the adapter and the local port (0: any) and sends multicast through it.
std::optional<DiscoverySocketFailure> bindDiscoverySocket(int socket, std::uint32_t adapter,
                                                          std::uint16_t port = 0);

}  // namespace zelk
