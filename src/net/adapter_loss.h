// Whether the adapter a search or an assignment went out through is still there: an
// interface that was removed, set down, lost its link or its address while its socket was
// in use gives no error on that socket (the wait sees nothing, a send fails only with
// ENETUNREACH), so the interface list is read again by the interface's name.
//
// Threads: any thread; nothing is kept between calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/adapter_set.h"

namespace zelk {

enum class AdapterLoss { None, Removed, Down, NoCarrier, AddressGone };

struct LostAdapter {
    std::string name;
    std::uint32_t hostOrder = 0;  // the address its socket was bound to
    AdapterLoss loss = AdapterLoss::None;
};

// interfaces: readInterfaces() of the moment asked about. An empty name is the system's
// routing, which cannot be lost.
AdapterLoss adapterLoss(const std::vector<InterfaceState>& interfaces, const std::string& name,
                        std::uint32_t hostOrder);
// Reads the interfaces afresh; none while the adapter is as it was.
std::optional<LostAdapter> lostAdapter(const std::string& name, std::uint32_t hostOrder);
// "went away", "went down", "lost its link", "lost its address"; empty for None.
const char* adapterLossText(AdapterLoss loss);

}  // namespace zelk
