// The engine's waits. The program always runs with the defaults below; tests shorten them
// through setEngineTimings so that the suite stays fast.
#pragma once

#include <chrono>

namespace zelk {

struct EngineTimings {
    // A discovery pass ends after this long without a stored reply.
    std::chrono::milliseconds quietPeriod{1000};
    // The latest end of a pass, counted from its request, however much keeps arriving.
    std::chrono::milliseconds passDeadline{10000};
    // Each wait of an address assignment for its reply, counted from its request.
    std::chrono::milliseconds replyWait{10000};
    // After the first answer to an address request, how much longer the wait goes on for a
    // second, different one: a forged answer races the device's, so only agreement counts.
    std::chrono::milliseconds confirmWait{500};
    // After an accepted address change, before the search or probe that checks it: the
    // device needs a moment to move to its new address.
    std::chrono::milliseconds settlePause{2000};
    // How long the reachability probe keeps trying.
    std::chrono::milliseconds probeDeadline{120000};
    // The pause between two connection attempts of the probe, so that a device that
    // refuses at once is not hammered and the processor stays idle.
    std::chrono::milliseconds probeSpacing{300};
    // Between the repeated requests of one pass (the Discovery/Requests setting).
    std::chrono::milliseconds requestSpacing{250};
};

// A copy of the values in force; safe on any thread.
EngineTimings engineTimings();
// Tests only.
void setEngineTimings(const EngineTimings& timings);

}  // namespace zelk
