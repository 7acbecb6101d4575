// How a search goes out and how long it may last: the requests per adapter, the local port
// the replies come back to, and the pass's bound. The window sets them from its settings,
// zelkctl from its options; both before the first pass. Any thread may read them.
#pragma once

#include <chrono>
#include <cstdint>

namespace zelk {

inline constexpr int kMaxDiscoveryRequests = 5;
inline constexpr int kMinPassSeconds = 10;
inline constexpr int kMaxPassSeconds = 120;

struct DiscoveryOptions {
    int requests = 1;             // sent through each adapter, requestSpacing apart
    std::uint16_t replyPort = 0;  // 0: any port
    int maxSeconds = 0;           // 0: the pass deadline of the engine's timings
};

DiscoveryOptions discoveryOptions();
// Clamps requests to 1..kMaxDiscoveryRequests and a non-zero maxSeconds to
// kMinPassSeconds..kMaxPassSeconds.
void setDiscoveryOptions(const DiscoveryOptions& options);
// The pass's latest end counted from its first request.
std::chrono::milliseconds passBound();

}  // namespace zelk
