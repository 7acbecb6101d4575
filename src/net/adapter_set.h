// Every IPv4 interface of the host with the state that decides whether discovery can use it,
// and the process-wide table of the adapters a search has gone through.
//
// A usable adapter is up, has carrier, can send multicast and is not loopback. A search on
// all adapters goes through each of them; with none usable it goes by the system's routing.
//
// The table gives each adapter that searched a small index, kept for the rest of the run,
// so that a device record names its adapters as bits (DeviceRecord::answeredOn) and stays a
// plain value. Threads: every function here may be called on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelk {

// Host-order stand-in for "every usable adapter" where a single address is expected
// (setChosenAdapter, requestAdapterChange). 255.255.255.255 is never a local address.
inline constexpr std::uint32_t kAllAdapters = 0xFFFFFFFF;

// A search goes through at most this many adapters: one bit each in answeredOn.
inline constexpr int kMaxSearchAdapters = 32;

struct InterfaceState {
    std::string name;
    std::uint32_t hostOrder = 0;  // the IPv4 address, first octet in the top byte
    int prefix = 0;               // the subnet's prefix length
    bool up = false;
    bool carrier = false;
    bool multicast = false;
    bool loopback = false;
};

enum class AdapterProblem { None, Loopback, Down, NoCarrier, NoMulticast };

// Every IPv4 address of every interface, loopback and down ones included, in the system's
// order; read afresh on each call.
std::vector<InterfaceState> readInterfaces();
AdapterProblem adapterProblem(const InterfaceState& state);
// "loopback", "down", "no carrier", "no multicast"; empty for None.
const char* adapterProblemText(AdapterProblem problem);
std::vector<InterfaceState> usableAdapters();
// The interface the main routing table sends the discovery group's datagrams through (the
// longest matching route of /proc/net/route); none without a route.
std::optional<std::string> groupRouteInterface();

// The adapter's index in the table, registered on first use; -1 when the table is full.
int searchAdapterIndex(const std::string& name, std::uint32_t hostOrder);
struct SearchAdapter {
    std::string name;
    std::uint32_t hostOrder = 0;
};
std::optional<SearchAdapter> searchAdapter(int index);
// The names of the adapters in the mask, in index order.
std::vector<std::string> searchAdapterNames(std::uint32_t answeredOn);
// The names separated by a space, as the outputs' adapter column has them; empty for 0.
std::string searchAdapterColumnText(std::uint32_t answeredOn);
// "zelkadapter0", "zelkadapter0 and zelkadapter1", "a, b and c"; empty for 0.
std::string joinAdapterNames(const std::vector<std::string>& names);
// The address of the first adapter in the mask; none for 0.
std::optional<std::uint32_t> searchAdapterAddress(std::uint32_t answeredOn);
inline bool answeredOnSeveral(std::uint32_t answeredOn) {
    return (answeredOn & (answeredOn - 1)) != 0;
}

}  // namespace zelk
