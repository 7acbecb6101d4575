// Whether a device accepts a TCP connection on its web port, retried up to a deadline.
//
// Threads: runs on the caller's thread (never the UI thread: it waits), takes no lock and shares
// nothing with the discovery worker but the read of the chosen adapter.
#pragma once

#include <cstdint>

#include "net/cancel_flag.h"

namespace zelk {

inline constexpr std::uint16_t kDeviceWebPort = 80;

class Pinger {
  public:
    // address in network order. True once a connection to port 80 has really completed;
    // false when none does before the 120-second deadline, or at once when no socket can
    // be made or bound to the chosen adapter. Each attempt is bounded by the time left, so
    // the answer comes by the deadline even when the address swallows connection requests.
    // A raised cancel flag ends it within kCancelCheckInterval with false.
    // via is the local adapter to connect from (host order, local_adapters.h), the one on
    // which the device answered; 0 for the chosen adapter, or the system's choice without one.
    static bool rawPing(std::uint32_t address, const CancelFlag* cancel = nullptr,
                        std::uint32_t via = 0);
};

}  // namespace zelk
