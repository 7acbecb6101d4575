// The remembered adapter in the user's settings file (General/LastAdapter), through the
// settings layer: one line of the file changes, and a failed write leaves the file whole.
//
// Threads: any; each call reads the file afresh.
#pragma once

#include <QString>
#include <cstdint>

namespace zelk {

// Host order; 0 when the entry is missing or not a number of 32 bits.
std::uint32_t storedAdapter();
// True when the file took it; otherwise error says why (the system's words).
bool storeAdapter(std::uint32_t hostOrder, QString* error = nullptr);

}  // namespace zelk
