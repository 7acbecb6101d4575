// The discovery sockets of a search: one per adapter searched, each bound to its adapter's
// address (and to the reply port when one is set) with its multicast going out there, so
// that a reply is known by the socket that received it. Without an adapter (the system's
// routing) there is one unbound socket.
//
// Threads: opened and closed by the discovery worker (or zelkctl); the published set is read
// by the address assignment, both under g_deviceLock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/adapter_set.h"
#include "net/discovery_socket.h"

namespace zelk {

struct SearchSocket {
    int fd = -1;
    int adapterIndex = -1;  // in the search adapter table; -1: the system's routing
    std::string name;       // the interface's name; empty for the system's routing
    std::uint32_t hostOrder = 0;
};

struct AdapterSocketFailure {
    InterfaceState adapter;
    DiscoverySocketFailure failure;
};

struct ReplyPortFailure {
    std::uint16_t port = 0;
    int systemError = 0;  // errno of the bind, e.g. EADDRINUSE
};

struct SearchSockets {
    std::vector<SearchSocket> sockets;
    std::vector<AdapterSocketFailure> failed;  // usable adapters whose socket could not be set up
    std::vector<InterfaceState> beyondTable;   // more adapters than a search can tell apart
    // The reply port could not be bound: the sockets listen on any port instead.
    std::optional<ReplyPortFailure> replyPortFailure;
    bool allAdapters = false;
};

// choice in host order: an adapter's address, 0 for the system's routing, or kAllAdapters
// (a socket per usable interface, on its first address).
// A single adapter that cannot be bound is the failure returned (nothing stays open); with
// all adapters, one that cannot be set up is listed in failed and left out, and when none
// is left the search goes by the system's routing. A reply port that cannot be bound is no
// failure: the socket binds to any port and replyPortFailure says so. reuse: a socket opened
// with openDiscoverySocket to take as the one socket of a single choice (closed for all
// adapters; left open on a failure), or -1.
std::optional<DiscoverySocketFailure> openSearchSockets(std::uint32_t choice,
                                                        std::uint16_t replyPort,
                                                        SearchSockets& opened, int reuse = -1);
void closeSearchSockets(SearchSockets& sockets);

// The caller holds g_deviceLock. The set the address assignment picks its socket from;
// g_discoverySocket is set to its first socket.
void publishSearchSockets(const SearchSockets& sockets);
// The caller holds g_deviceLock. The sockets a discovery pass goes out through now: the
// published set, or the worker's first socket before it has one; none before that.
std::vector<SearchSocket> publishedSearchSockets();
// Tests only, the caller holds g_deviceLock: closes the published sockets and publishes none.
void closePublishedSearchSockets();
// The caller holds g_deviceLock. The socket of the first adapter in the mask, or
// g_discoverySocket when the mask names none that is open.
int discoverySocketFor(std::uint32_t answeredOn);

// Any thread: what the last opened set left out and why, for the diagnosis.
SearchSockets lastSearchSetUp();

}  // namespace zelk
