// The engine's waits cut short for tests against the simulator over loopback, where a
// device answers within microseconds: the suites stay fast, and each wait is still long
// enough not to run out on a loaded machine.
#pragma once

#include <chrono>

#include "net/engine_timings.h"

namespace zelk::test {

inline EngineTimings fastEngineTimings() {
    using namespace std::chrono_literals;
    EngineTimings timings;
    timings.quietPeriod = 200ms;
    timings.replyWait = 1s;
    timings.confirmWait = 200ms;
    timings.probeDeadline = 1500ms;
    timings.probeSpacing = 100ms;
    return timings;
}

}  // namespace zelk::test
