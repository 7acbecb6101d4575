#include "net/engine_timings.h"

#include <atomic>
#include <utility>

namespace zelk {
namespace {

using Rep = std::chrono::milliseconds::rep;

// Every field, so that a new one cannot be forgotten in one direction.
constexpr std::chrono::milliseconds EngineTimings::*kFields[] = {
    &EngineTimings::quietPeriod,  &EngineTimings::passDeadline,  &EngineTimings::replyWait,
    &EngineTimings::confirmWait,  &EngineTimings::settlePause,   &EngineTimings::probeDeadline,
    &EngineTimings::probeSpacing, &EngineTimings::requestSpacing};
constexpr std::size_t kCount = std::size(kFields);
static_assert(sizeof(EngineTimings) == kCount * sizeof(std::chrono::milliseconds));

constexpr EngineTimings kDefaults{};

// Atomics, so that a test may change a value while an engine thread reads another; set to
// the defaults before any code runs.
template <typename Indices>
struct StoredTimings;
template <std::size_t... I>
struct StoredTimings<std::index_sequence<I...>> {
    std::atomic<Rep> values[kCount]{{(kDefaults.*kFields[I]).count()}...};
};
constinit StoredTimings<std::make_index_sequence<kCount>> g_timings;

}  // namespace

EngineTimings engineTimings() {
    EngineTimings timings;
    for (std::size_t i = 0; i < kCount; ++i)
        timings.*kFields[i] = std::chrono::milliseconds(g_timings.values[i].load());
    return timings;
}

void setEngineTimings(const EngineTimings& timings) {
    for (std::size_t i = 0; i < kCount; ++i)
        g_timings.values[i].store((timings.*kFields[i]).count());
}

}  // namespace zelk
