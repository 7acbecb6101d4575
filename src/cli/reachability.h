// The reachability check of set-ip, undo, check and open: a connection to the device's port
// 80 within the probe deadline (--timeout), said in words on err.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "net/engine_timings.h"

namespace zelk::cli {

struct CliStreams;

// Puts the engine's timings back as they were when the command ends.
class TimingsGuard {
  public:
    TimingsGuard() : m_saved(engineTimings()) {}
    ~TimingsGuard() { setEngineTimings(m_saved); }
    TimingsGuard(const TimingsGuard&) = delete;
    TimingsGuard& operator=(const TimingsGuard&) = delete;
    void setProbeDeadline(std::optional<double> seconds);

  private:
    EngineTimings m_saved;
};

std::string secondsText(std::chrono::milliseconds duration);

// via: the local adapter to connect from (0: the chosen one).
bool reachable(CliStreams& io, std::uint32_t address, std::uint32_t via = 0);

}  // namespace zelk::cli
