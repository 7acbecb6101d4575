/*
 * Checks that the engine's global waits can be replaced as a set, read back one by one and
 * returned to their defaults.
 */
#include "net/engine_timings.h"

#include <gtest/gtest.h>

namespace zelk::test {
namespace {

using std::chrono::milliseconds;

TEST(EngineTimings, EveryValueSetIsReadBackAndTheDefaultsReturn) {
    const EngineTimings defaults = engineTimings();
    EXPECT_EQ(defaults.settlePause, milliseconds(2000));
    EXPECT_EQ(defaults.requestSpacing, milliseconds(250));
    // Each field gets its own number from 1 to 8, so a field that is dropped or swapped with
    // another shows up as a wrong value.
    EngineTimings changed;
    changed.quietPeriod = milliseconds(1);
    changed.passDeadline = milliseconds(2);
    changed.replyWait = milliseconds(3);
    changed.confirmWait = milliseconds(4);
    changed.settlePause = milliseconds(5);
    changed.probeDeadline = milliseconds(6);
    changed.probeSpacing = milliseconds(7);
    changed.requestSpacing = milliseconds(8);
    setEngineTimings(changed);
    const EngineTimings read = engineTimings();
    // The values in read are a copy, so the defaults can go back before the checks. The last check
    // then sees 10000 ms again, not 3.
    setEngineTimings(EngineTimings{});
    EXPECT_EQ(read.quietPeriod, milliseconds(1));
    EXPECT_EQ(read.passDeadline, milliseconds(2));
    EXPECT_EQ(read.replyWait, milliseconds(3));
    EXPECT_EQ(read.confirmWait, milliseconds(4));
    EXPECT_EQ(read.settlePause, milliseconds(5));
    EXPECT_EQ(read.probeDeadline, milliseconds(6));
    EXPECT_EQ(read.probeSpacing, milliseconds(7));
    EXPECT_EQ(read.requestSpacing, milliseconds(8));
    EXPECT_EQ(engineTimings().replyWait, milliseconds(10000));
}

}  // namespace
}  // namespace zelk::test
