/*
 * Reads the host's IPv4 addresses from the interface list and keeps the adapter choice for
 * discovery. Counting and indexing each walk the interfaces again, so an index taken from an
 * earlier count may meet a shorter list and give 0. The choice lives in two atomics, which
 * setChosenAdapter writes and the getters read without a lock.
 */
#include "net/local_adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>
#include <vector>

#include "net/adapter_set.h"
#include "protocol/address_text.h"
#include "protocol/device_record.h"

namespace zelk {

namespace {

std::atomic<std::uint32_t> g_chosenAdapter{0};  // 0: none
std::atomic<bool> g_allAdapters{false};

std::vector<std::uint32_t> readLocalAddresses() {
    std::vector<std::uint32_t> addresses;
    for (const LocalAdapter& adapter : getLocalAdapters()) addresses.push_back(adapter.hostOrder);
    return addresses;
}

}  // namespace

// A Linux host usually resolves its own name to 127.0.1.1, so the addresses come from the
// interfaces instead: every IPv4 address of an interface that is up and not loopback.
std::vector<LocalAdapter> getLocalAdapters() {
    std::vector<LocalAdapter> adapters;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return adapters;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test must come before the
        // family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        adapters.push_back(
            {ntohl(address->sin_addr.s_addr), entry->ifa_name ? entry->ifa_name : ""});
    }
    // The names were copied into std::string, so nothing in adapters points into the freed list.
    freeifaddrs(list);
    return adapters;
}

int getLocalAddressCount() {
    return static_cast<int>(readLocalAddresses().size());
}

std::uint32_t getLocalAddress(int index) {
    const std::vector<std::uint32_t> addresses = readLocalAddresses();
    if (index < 0 || static_cast<std::size_t>(index) >= addresses.size()) return 0;
    return addresses[static_cast<std::size_t>(index)];
}

std::optional<std::uint32_t> getChosenAdapter() {
    const std::uint32_t chosen = g_chosenAdapter.load(std::memory_order_acquire);
    if (chosen == 0) return std::nullopt;
    return chosen;
}

void setChosenAdapter(std::uint32_t hostOrder) {
    const bool all = hostOrder == kAllAdapters;
    // The flag goes first: a reader that loads the 0 stored for kAllAdapters then also sees the
    // flag set.
    g_allAdapters.store(all, std::memory_order_release);
    g_chosenAdapter.store(all ? 0 : hostOrder, std::memory_order_release);
}

bool searchingAllAdapters() {
    return g_allAdapters.load(std::memory_order_acquire);
}

std::string adapterAddressText(std::uint32_t hostOrder) {
    // ipv4String takes network order: on a little-endian host 0xC0A8010A goes in as 0x0A01A8C0 and
    // reads 192.168.1.10.
    return ipv4String(htonl(hostOrder));
}

std::optional<std::uint32_t> parseAdapterAddress(std::string_view text) {
    const auto networkOrder = parseIpv4(text);
    if (!networkOrder) return std::nullopt;
    return ntohl(*networkOrder);
}

}  // namespace zelk
