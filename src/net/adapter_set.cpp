/*
 * Reads the host's IPv4 interfaces, picks those a search can use, and keeps a table that turns
 * adapters into small indexes. readInterfaces feeds adapterProblem, and usableAdapters keeps the
 * entries without a problem. searchAdapterIndex hands out the index whose bit goes into an
 * answeredOn mask, and the functions taking such a mask turn it back into names or an address
 * through searchAdapter. The table is the only state shared between calls, and its lock is held
 * only inside searchAdapterIndex and searchAdapter.
 */
#include "net/adapter_set.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <bit>
#include <fstream>
#include <mutex>
#include <sstream>

#include "protocol/packet_format.h"

namespace zelk {
namespace {

int prefixOf(const sockaddr* mask) {
    if (!mask || mask->sa_family != AF_INET) return 0;
    return std::popcount(reinterpret_cast<const sockaddr_in*>(mask)->sin_addr.s_addr);
}

// An adapter's index is its position in the vector. Entries are only ever appended; removing or
// reordering them would make masks already stored name other adapters.
struct AdapterTable {
    std::mutex lock;
    std::vector<SearchAdapter> adapters;
};
AdapterTable& adapterTable() {
    static auto* table = new AdapterTable;  // never destroyed: a worker may still use it
    return *table;
}

}  // namespace

std::vector<InterfaceState> readInterfaces() {
    std::vector<InterfaceState> states;
    ifaddrs* list = nullptr;
    // A failure looks the same to the caller as a host without interfaces.
    if (getifaddrs(&list) != 0) return states;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An entry may have no address at all, so the pointer is tested before the family. An
        // interface with two IPv4 addresses passes twice and gives two states.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        const unsigned flags = entry->ifa_flags;
        states.push_back({entry->ifa_name ? entry->ifa_name : "", ntohl(address->sin_addr.s_addr),
                          prefixOf(entry->ifa_netmask), (flags & IFF_UP) != 0,
                          (flags & IFF_RUNNING) != 0, (flags & IFF_MULTICAST) != 0,
                          (flags & IFF_LOOPBACK) != 0});
    }
    freeifaddrs(list);
    return states;
}

// The first problem found is the one reported: an interface that is both down and without carrier
// is "down".
AdapterProblem adapterProblem(const InterfaceState& state) {
    if (state.loopback) return AdapterProblem::Loopback;
    if (!state.up) return AdapterProblem::Down;
    if (!state.carrier) return AdapterProblem::NoCarrier;
    if (!state.multicast) return AdapterProblem::NoMulticast;
    return AdapterProblem::None;
}

const char* adapterProblemText(AdapterProblem problem) {
    switch (problem) {
        case AdapterProblem::None:
            return "";
        case AdapterProblem::Loopback:
            return "loopback";
        case AdapterProblem::Down:
            return "down";
        case AdapterProblem::NoCarrier:
            return "no carrier";
        case AdapterProblem::NoMulticast:
            return "no multicast";
    }
    return "";
}

std::vector<InterfaceState> usableAdapters() {
    std::vector<InterfaceState> usable;
    for (InterfaceState& state : readInterfaces())
        if (adapterProblem(state) == AdapterProblem::None) usable.push_back(std::move(state));
    return usable;
}

std::optional<std::string> groupRouteInterface() {
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; addresses in hex, in the
    // order of the bytes in memory (network order read as a host number).
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line);  // the heading
    const std::uint32_t group = htonl(kDiscoveryGroupHostOrder);
    std::optional<std::string> best;
    // Below every real prefix, so that a default route, whose prefix is 0, can still be chosen
    // when nothing longer matches.
    int bestPrefix = -1;
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, refCount, use, metric, mask;
        if (!(fields >> name >> destination >> gateway >> flags >> refCount >> use >> metric >>
              mask))
            continue;
        const auto dest = static_cast<std::uint32_t>(std::stoul(destination, nullptr, 16));
        const auto bits = static_cast<std::uint32_t>(std::stoul(mask, nullptr, 16));
        const unsigned long up = std::stoul(flags, nullptr, 16) & 0x1;  // RTF_UP
        const int prefix = std::popcount(bits);
        // Of two matching routes with equally long prefixes, the one listed first stays.
        if (up && (group & bits) == dest && prefix > bestPrefix) {
            best = name;
            bestPrefix = prefix;
        }
    }
    return best;
}

int searchAdapterIndex(const std::string& name, std::uint32_t hostOrder) {
    AdapterTable& table = adapterTable();
    // Held over both the search and the append, so two threads cannot register the same adapter
    // twice.
    std::lock_guard lock(table.lock);
    for (std::size_t i = 0; i < table.adapters.size(); ++i)
        if (table.adapters[i].name == name && table.adapters[i].hostOrder == hostOrder)
            return static_cast<int>(i);
    if (table.adapters.size() >= static_cast<std::size_t>(kMaxSearchAdapters)) return -1;
    // An adapter whose address has changed matches no earlier entry and takes a new index, while
    // the old one keeps the old address.
    table.adapters.push_back({name, hostOrder});
    return static_cast<int>(table.adapters.size() - 1);
}

// Returns a copy, which stays valid when another thread's append moves the vector.
std::optional<SearchAdapter> searchAdapter(int index) {
    AdapterTable& table = adapterTable();
    std::lock_guard lock(table.lock);
    if (index < 0 || static_cast<std::size_t>(index) >= table.adapters.size()) return std::nullopt;
    return table.adapters[static_cast<std::size_t>(index)];
}

// Mask 5 (bits 0 and 2) gives the names at indexes 0 and 2. The lock is taken inside searchAdapter
// for each bit and is not recursive, so it must not be held here.
std::vector<std::string> searchAdapterNames(std::uint32_t answeredOn) {
    std::vector<std::string> names;
    for (int i = 0; i < kMaxSearchAdapters; ++i)
        if (answeredOn & (1u << i))
            if (const auto adapter = searchAdapter(i)) names.push_back(adapter->name);
    return names;
}

std::string searchAdapterColumnText(std::uint32_t answeredOn) {
    std::string text;
    for (const std::string& name : searchAdapterNames(answeredOn))
        text += (text.empty() ? "" : " ") + name;
    return text;
}

std::string joinAdapterNames(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // For three names, the second gets ", " before it and the last " and ".
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

std::optional<std::uint32_t> searchAdapterAddress(std::uint32_t answeredOn) {
    if (answeredOn == 0) return std::nullopt;
    // The lowest set bit is the first adapter: mask 12 (binary 1100) gives index 2.
    const auto adapter = searchAdapter(std::countr_zero(answeredOn));
    if (!adapter) return std::nullopt;
    return adapter->hostOrder;
}

}  // namespace zelk
