// Whether a device accepts a TCP connection on its web port, retried up to a deadline.
#pragma once

#include <cstdint>

namespace zelk {

class Pinger {
  public:
    // address in network order; blocks up to the 120-second deadline.
    static bool rawPing(std::uint32_t address);
};

}  // namespace zelk
