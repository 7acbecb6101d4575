// The user's settings file, ~/.config/Zelk/zelk-node-setup.conf, whatever the program's
// file is called, and the remembered adapter in it (General/LastAdapter).
//
// Threads: any; each call opens the file afresh, and every write is synced at once.
#pragma once

#include <QSettings>
#include <cstdint>
#include <memory>

namespace zelk {

std::unique_ptr<QSettings> openProgramSettings();

// Host order; 0 when the entry is missing or not a number of 32 bits.
std::uint32_t storedAdapter();
// True when the file took it. Only that line of the file changes.
bool storeAdapter(std::uint32_t hostOrder);

}  // namespace zelk
