#include "net/search_sockets.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <mutex>

#include "net/discovery_worker.h"
#include "net/socket_api.h"
#include "registry/device_list.h"

namespace zelk {
namespace {

// Guarded by g_deviceLock: the socket of each search adapter index, -1 for none.
std::array<int, kMaxSearchAdapters> g_adapterSockets = [] {
    std::array<int, kMaxSearchAdapters> sockets;
    sockets.fill(-1);
    return sockets;
}();

std::vector<int> g_publishedFds;        // guarded by g_deviceLock
std::vector<SearchSocket> g_published;  // guarded by g_deviceLock

std::mutex g_setUpLock;
SearchSockets g_lastSetUp;

bool portTaken(int error) {
    return error == EADDRINUSE || error == EACCES;
}

// Binds to the adapter at the reply port; a port that is taken falls back to any port.
std::optional<DiscoverySocketFailure> bindWithPort(int fd, std::uint32_t hostOrder,
                                                   std::uint16_t replyPort, SearchSockets& opened) {
    auto failure = bindDiscoverySocket(fd, hostOrder, replyPort);
    if (failure && replyPort != 0 && failure->step == DiscoverySocketStep::Bind &&
        portTaken(failure->systemError)) {
        opened.replyPortFailure = ReplyPortFailure{replyPort, failure->systemError};
        failure = bindDiscoverySocket(fd, hostOrder, 0);
    }
    return failure;
}

// reuse: a socket already open with its options, or -1 to open one.
std::optional<DiscoverySocketFailure> openRouted(std::uint16_t replyPort, SearchSockets& opened,
                                                 int reuse = -1) {
    int fd = reuse;
    if (fd < 0)
        if (auto failure = openDiscoverySocket(fd)) return failure;
    if (replyPort != 0 && socketApi().bindTo(fd, makeAddress(htonl(INADDR_ANY), replyPort)) != 0)
        opened.replyPortFailure = ReplyPortFailure{replyPort, errno};
    opened.sockets.push_back({fd, -1, "", 0});
    return std::nullopt;
}

std::optional<DiscoverySocketFailure> openOne(const InterfaceState& adapter,
                                              std::uint16_t replyPort, SearchSockets& opened,
                                              int reuse = -1) {
    int fd = reuse;
    if (fd < 0)
        if (auto failure = openDiscoverySocket(fd)) return failure;
    if (auto failure = bindWithPort(fd, adapter.hostOrder, replyPort, opened)) {
        if (reuse < 0) socketApi().closeSocket(fd);
        return failure;
    }
    opened.sockets.push_back(
        {fd, searchAdapterIndex(adapter.name, adapter.hostOrder), adapter.name, adapter.hostOrder});
    return std::nullopt;
}

InterfaceState interfaceOf(std::uint32_t hostOrder) {
    for (InterfaceState& state : readInterfaces())
        if (state.hostOrder == hostOrder) return state;
    return {"", hostOrder, 0, false, false, false, false};
}

std::optional<DiscoverySocketFailure> openAll(std::uint16_t replyPort, SearchSockets& opened) {
    opened.allAdapters = true;
    std::vector<std::string> interfaces;
    for (const InterfaceState& adapter : usableAdapters()) {
        // One socket per interface, on its first address: a second address of the same
        // interface reaches the same devices, which would then seem to answer twice.
        if (std::find(interfaces.begin(), interfaces.end(), adapter.name) != interfaces.end())
            continue;
        interfaces.push_back(adapter.name);
        if (searchAdapterIndex(adapter.name, adapter.hostOrder) < 0) {
            opened.beyondTable.push_back(adapter);
            continue;
        }
        if (auto failure = openOne(adapter, replyPort, opened)) {
            // No socket at all is as fatal as with one adapter; a bind is this adapter's own.
            if (failure->step == DiscoverySocketStep::Startup ||
                failure->step == DiscoverySocketStep::Open) {
                closeSearchSockets(opened);
                return failure;
            }
            opened.failed.push_back({adapter, std::move(*failure)});
        }
    }
    if (opened.sockets.empty()) return openRouted(replyPort, opened);
    // The group's own route may lead through none of them (a host whose multicast route
    // names another interface; the test namespaces, where it is lo): that way is searched
    // too, as a search without a chosen adapter would go.
    // An interface that cannot send multicast is left out here as above.
    const auto route = groupRouteInterface();
    if (!route || std::find(interfaces.begin(), interfaces.end(), *route) != interfaces.end())
        return std::nullopt;
    for (const InterfaceState& state : readInterfaces()) {
        if (state.name != *route) continue;
        const AdapterProblem problem = adapterProblem(state);
        if (problem != AdapterProblem::None && problem != AdapterProblem::Loopback) break;
        if (auto failure = openOne(state, replyPort, opened))
            opened.failed.push_back({state, std::move(*failure)});
        break;
    }
    return std::nullopt;
}

}  // namespace

std::optional<DiscoverySocketFailure> openSearchSockets(std::uint32_t choice,
                                                        std::uint16_t replyPort,
                                                        SearchSockets& opened, int reuse) {
    opened = SearchSockets{};
    std::optional<DiscoverySocketFailure> failure;
    if (choice == kAllAdapters) {
        if (reuse >= 0) socketApi().closeSocket(reuse);
        failure = openAll(replyPort, opened);
    } else if (choice == 0) {
        failure = openRouted(replyPort, opened, reuse);
    } else {
        failure = openOne(interfaceOf(choice), replyPort, opened, reuse);
    }
    if (!failure) {
        std::lock_guard lock(g_setUpLock);
        g_lastSetUp = opened;
    }
    return failure;
}

void closeSearchSockets(SearchSockets& sockets) {
    for (SearchSocket& socket : sockets.sockets)
        if (socket.fd >= 0) socketApi().closeSocket(socket.fd);
    sockets.sockets.clear();
}

void publishSearchSockets(const SearchSockets& sockets) {
    g_adapterSockets.fill(-1);
    for (const SearchSocket& socket : sockets.sockets)
        if (socket.adapterIndex >= 0)
            g_adapterSockets[static_cast<std::size_t>(socket.adapterIndex)] = socket.fd;
    // A device that answered on no named adapter went by the system's routing.
    g_discoverySocket = sockets.sockets.empty() ? -1 : sockets.sockets.front().fd;
    for (const SearchSocket& socket : sockets.sockets)
        if (socket.adapterIndex < 0) g_discoverySocket = socket.fd;
    g_publishedFds.clear();
    for (const SearchSocket& socket : sockets.sockets) g_publishedFds.push_back(socket.fd);
    g_published = sockets.sockets;
}

std::vector<SearchSocket> publishedSearchSockets() {
    if (!g_published.empty()) return g_published;
    // Before the worker's set is up (the adapter dialog is open): its first socket alone.
    if (g_discoverySocket >= 0) return {{g_discoverySocket, -1, "", 0}};
    return {};
}

void closePublishedSearchSockets() {
    // The worker's first socket is published before its set-up has a set.
    if (g_discoverySocket >= 0 && std::find(g_publishedFds.begin(), g_publishedFds.end(),
                                            g_discoverySocket) == g_publishedFds.end())
        g_publishedFds.push_back(g_discoverySocket);
    for (const int fd : g_publishedFds) socketApi().closeSocket(fd);
    publishSearchSockets(SearchSockets{});
}

int discoverySocketFor(std::uint32_t answeredOn) {
    for (std::uint32_t left = answeredOn; left != 0; left &= left - 1) {
        const int fd = g_adapterSockets[static_cast<std::size_t>(std::countr_zero(left))];
        if (fd >= 0) return fd;
    }
    return g_discoverySocket;
}

SearchSockets lastSearchSetUp() {
    std::lock_guard lock(g_setUpLock);
    return g_lastSetUp;
}

}  // namespace zelk
