// The host's IPv4 addresses and the adapter chosen for discovery.
#pragma once

#include <cstdint>
#include <optional>

namespace zelk {

inline constexpr char kProfileSection[] = "General";
inline constexpr char kLastAdapterEntry[] = "LastAdapter";

// IPv4 addresses of interfaces that are up and not loopback, in the system's order.
int getLocalAddressCount();
// Host order (first octet in the top byte); 0 outside 0..count-1 or on failure.
std::uint32_t getLocalAddress(int index);

// Network order, or none: the sockets are then not bound and the system picks the interface.
std::optional<std::uint32_t> getChosenAdapter();
// Host order; 0 sets the choice to none.
void setChosenAdapter(std::uint32_t hostOrder);

}  // namespace zelk
