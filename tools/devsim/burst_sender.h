// Sends a large burst of datagrams as fast as the kernel takes them, from several threads
// with sendmmsg, so that a receiver can be measured at the rate where it starts to lose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devsim/device_simulator.h"

namespace zelk::devsim {

struct BurstFigures {
    std::size_t sent = 0;
    std::size_t failed = 0;  // refused by the kernel even after retries
    double seconds = 0;      // from the first send to the last
    std::string error;       // a socket that could not be made, if any
};

// Each thread sends its share of the datagrams through a socket of its own, in all at most
// ratePerSecond datagrams a second (0: as fast as the kernel takes them). Returns when all
// are sent; the datagrams must stay alive until then.
BurstFigures sendBurst(const Endpoint& to, const std::vector<std::vector<std::uint8_t>>& datagrams,
                       int threads, double ratePerSecond = 0);

}  // namespace zelk::devsim
