// The host's IPv4 addresses and the adapter chosen for discovery.
//
// Byte order: every adapter address the engine takes or gives (here, in adapter_set.h,
// search_sockets.h, discovery_worker.h, discovery_pass.h, pinger.h and the settings) is in
// host order, the first octet in the top byte (192.168.1.10 is 0xC0A8010A). Only the socket
// seam turns one into network order, where a sockaddr_in or an ip_mreq is filled or read.
// Device addresses (DeviceRecord, AddressSettings) stay in network order, as in the packets.
//
// Threads: the address list reads only locals and runs on any thread. The choice is written
// by the adapter dialog on the worker thread during its set-up and read later by the worker
// and by the probe on the UI thread; it is atomic, so no lock is needed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// IPv4 addresses of interfaces that are up and not loopback, in the system's order.
// Nothing is cached: each call reads the interfaces afresh.
struct LocalAdapter {
    std::uint32_t hostOrder;  // first octet in the top byte
    std::string name;         // the interface's name, e.g. "eth0"; one name may carry several
};
std::vector<LocalAdapter> getLocalAdapters();
int getLocalAddressCount();
// Host order (first octet in the top byte); 0 outside 0..count-1 or on failure.
std::uint32_t getLocalAddress(int index);

// The chosen adapter, or none: the sockets are then not bound and the system picks the
// interface.
std::optional<std::uint32_t> getChosenAdapter();
// Host order; 0 sets the choice to none, kAllAdapters (adapter_set.h) to none as the
// address and searchingAllAdapters() to true.
void setChosenAdapter(std::uint32_t hostOrder);
// Whether discovery goes through every usable adapter; then no single one is chosen.
bool searchingAllAdapters();

// "192.168.1.10", for the texts that name an adapter, and back; none for a text that is no
// dotted address.
std::string adapterAddressText(std::uint32_t hostOrder);
std::optional<std::uint32_t> parseAdapterAddress(std::string_view text);

}  // namespace zelk
