// The pause between an accepted address change and the probe of the new address, which
// gives the device time to move there. The program keeps the default; tests shorten it.
#pragma once

#include <chrono>

namespace zelk {

inline constexpr std::chrono::milliseconds kSettlePauseDefault{2000};

std::chrono::milliseconds addressSettlePause();
void setAddressSettlePause(std::chrono::milliseconds pause);  // tests only

}  // namespace zelk
