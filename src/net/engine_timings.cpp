#include "net/engine_timings.h"

#include <atomic>

namespace zelk {
namespace {

// Atomics, so that a test may change a value while an engine thread reads another.
struct StoredTimings {
    std::atomic<std::chrono::milliseconds::rep> quietPeriod;
    std::atomic<std::chrono::milliseconds::rep> passDeadline;
    std::atomic<std::chrono::milliseconds::rep> replyWait;
    std::atomic<std::chrono::milliseconds::rep> confirmWait;
    std::atomic<std::chrono::milliseconds::rep> probeDeadline;
    std::atomic<std::chrono::milliseconds::rep> probeSpacing;
};

constexpr EngineTimings kDefaults{};
StoredTimings g_timings{{kDefaults.quietPeriod.count()},   {kDefaults.passDeadline.count()},
                        {kDefaults.replyWait.count()},     {kDefaults.confirmWait.count()},
                        {kDefaults.probeDeadline.count()}, {kDefaults.probeSpacing.count()}};

}  // namespace

EngineTimings engineTimings() {
    using std::chrono::milliseconds;
    return EngineTimings{
        milliseconds(g_timings.quietPeriod.load()),   milliseconds(g_timings.passDeadline.load()),
        milliseconds(g_timings.replyWait.load()),     milliseconds(g_timings.confirmWait.load()),
        milliseconds(g_timings.probeDeadline.load()), milliseconds(g_timings.probeSpacing.load())};
}

void setEngineTimings(const EngineTimings& timings) {
    g_timings.quietPeriod.store(timings.quietPeriod.count());
    g_timings.passDeadline.store(timings.passDeadline.count());
    g_timings.replyWait.store(timings.replyWait.count());
    g_timings.confirmWait.store(timings.confirmWait.count());
    g_timings.probeDeadline.store(timings.probeDeadline.count());
    g_timings.probeSpacing.store(timings.probeSpacing.count());
}

}  // namespace zelk
