/*
 * Keeps one set of search options behind a mutex; readers get a copy, so a later change never
 * alters what they hold.
 */
#include "net/discovery_options.h"

#include <algorithm>
#include <mutex>

#include "net/engine_timings.h"

namespace zelk {
namespace {

std::mutex g_optionsLock;
DiscoveryOptions g_options;

}  // namespace

DiscoveryOptions discoveryOptions() {
    std::lock_guard lock(g_optionsLock);
    return g_options;
}

void setDiscoveryOptions(const DiscoveryOptions& options) {
    DiscoveryOptions clamped = options;
    clamped.requests = std::clamp(options.requests, 1, kMaxDiscoveryRequests);
    // 0 must stay 0, because passBound() takes it as the engine's own deadline; 5 becomes 10 and
    // 500 becomes 120.
    if (clamped.maxSeconds != 0)
        clamped.maxSeconds = std::clamp(options.maxSeconds, kMinPassSeconds, kMaxPassSeconds);
    std::lock_guard lock(g_optionsLock);
    g_options = clamped;
}

std::chrono::milliseconds passBound() {
    const int seconds = discoveryOptions().maxSeconds;
    if (seconds == 0) return engineTimings().passDeadline;
    return std::chrono::seconds(seconds);
}

}  // namespace zelk
