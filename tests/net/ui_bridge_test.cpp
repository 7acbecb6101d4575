/*
 * Checks that window message ids depend on the name alone and that different names get different
 * ids.
 */
#include "net/ui_bridge.h"

#include <gtest/gtest.h>

#include "net/discovery_worker.h"

namespace zelk::test {
namespace {

TEST(WindowMessages, TheSameNameGivesTheSameIdAndOthersDiffer) {
    EXPECT_EQ(registerWindowMessage("UpdateDiscovery"), UpdateDiscovery);
    EXPECT_EQ(registerWindowMessage("FinishedDiscovery"), FinishedDiscovery);
    EXPECT_NE(UpdateDiscovery, FinishedDiscovery);
    const unsigned other = registerWindowMessage("SomethingElse");
    EXPECT_NE(other, UpdateDiscovery);
    EXPECT_NE(other, FinishedDiscovery);
    EXPECT_EQ(registerWindowMessage("SomethingElse"), other);
    for (unsigned id : {UpdateDiscovery, FinishedDiscovery, other}) {
        // 0xC000 to 0xFFFF is the range Windows keeps for registered messages, clear of the
        // WM_USER and WM_APP numbers.
        EXPECT_GE(id, 0xC000u);
        EXPECT_LE(id, 0xFFFFu);
    }
}

}  // namespace
}  // namespace zelk::test
