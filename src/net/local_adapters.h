// The host's IPv4 addresses and the adapter chosen for discovery.
//
// Threads: the address list reads only locals and runs on any thread. g_chosenAdapter is
// written by the adapter dialog on the worker thread during its set-up and read later by
// the worker and by the probe on the UI thread; it is atomic, so no lock is needed.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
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

// The chosen adapter in network order; 0 stands for none.
extern std::atomic<std::uint32_t> g_chosenAdapter;

// Network order, or none: the sockets are then not bound and the system picks the interface.
std::optional<std::uint32_t> getChosenAdapter();
// Host order; 0 sets the choice to none, kAllAdapters (adapter_set.h) to none as the
// address and searchingAllAdapters() to true.
void setChosenAdapter(std::uint32_t hostOrder);
// Whether discovery goes through every usable adapter; then no single one is chosen.
bool searchingAllAdapters();

}  // namespace zelk
