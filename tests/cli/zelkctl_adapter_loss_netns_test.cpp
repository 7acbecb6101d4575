// An adapter that goes while zelkctl searches or assigns through it: named, exit code 3,
// and no word of a firewall. The adapter is one the test makes (zelkadapter5).
#include <future>

#include "cli/exit_codes.h"
#include "support/temporary_adapter.h"
#include "zelkctl_fixture.h"

namespace zelk::test {
namespace {

using namespace cli;

using ZelkctlAdapterLoss = ZelkctlOverSockets;

// Applies the change once the simulator has logged a line with what.
std::future<bool> applyAfter(SimulatorProcess& sim, std::string what,
                             const TemporaryAdapter& adapter, TemporaryAdapter::Change change) {
    return std::async(std::launch::async, [&sim, what, &adapter, change] {
        return sim.waitForLine(what, 10s) && adapter.apply(change);
    });
}

TEST_F(ZelkctlAdapterLoss, AListWhoseAdapterWentExitsWithThreeAndNamesIt) {
    TemporaryAdapter adapter(5);
    ASSERT_TRUE(adapter.ready());
    // 20 replies 50 ms apart: the adapter goes after the first.
    ASSERT_TRUE(m_sim.start(
        {"--devices", "20", "--spacing-ms", "50", "--interface-address", adapter.address()}));
    auto gone = applyAfter(m_sim, "DiscoveryReply", adapter, TemporaryAdapter::Change::Remove);
    const ZelkctlRun run = runZelkctl({"list", "--format", "json"});
    ASSERT_TRUE(gone.get());
    EXPECT_EQ(run.code, ExitNetworkSetUp) << run.err;
    EXPECT_NE(run.err.find("zelkctl: the adapter zelkadapter5 (10.200.5.1) went away during the "
                           "search\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("firewall"), std::string::npos) << run.err;
    // What was found before is still listed.
    EXPECT_GE(json::parse(run.out).size(), 1u);
}

// The devices stay silent, so only the adapter explains what happens to the request.
TEST_F(ZelkctlAdapterLoss, AnAddressChangeWhoseAdapterWentExitsWithThreeAndNamesIt) {
    const std::string said =
        "the adapter zelkadapter5 (10.200.5.1) went away during the address change";
    {
        SCOPED_TRACE("set-ip");
        TemporaryAdapter adapter(5);
        ASSERT_TRUE(adapter.ready());
        SimulatorProcess sim;
        ASSERT_TRUE(sim.start({"--devices", "1", "--interface-address", adapter.address(),
                               "--set-address", "silent"}));
        auto gone = applyAfter(sim, "SetAddressRequest", adapter, TemporaryAdapter::Change::Remove);
        const ZelkctlRun run = runZelkctl({"set-ip", macOf(1), "127.9.0.9"});
        ASSERT_TRUE(gone.get());
        EXPECT_EQ(run.code, ExitNetworkSetUp) << run.err;
        EXPECT_NE(run.err.find("zelkctl: " + macOf(1) + ": " + said + "\n"), std::string::npos)
            << run.err;
    }
    {
        // The second row's request cannot go out any more: it fails at once, the same way.
        SCOPED_TRACE("provision");
        TemporaryAdapter adapter(5);
        ASSERT_TRUE(adapter.ready());
        SimulatorProcess sim;
        ASSERT_TRUE(sim.start({"--devices", "2", "--interface-address", adapter.address(),
                               "--set-address", "silent"}));
        ScratchFile csv("mac,ip\n" + macOf(1) + ",127.9.0.1\n" + macOf(2) + ",127.9.0.2\n");
        auto gone = applyAfter(sim, "SetAddressRequest", adapter, TemporaryAdapter::Change::Remove);
        const ZelkctlRun run = runZelkctl({"provision", csv.path(), "--format", "json"});
        ASSERT_TRUE(gone.get());
        EXPECT_EQ(run.code, ExitNetworkSetUp) << run.err;
        const json rows = json::parse(run.out);
        ASSERT_EQ(rows.size(), 2u) << run.out;
        for (const json& row : rows) {
            EXPECT_EQ(row["result"], "network-error") << row;
            EXPECT_EQ(row["message"], said) << row;
        }
    }
}

}  // namespace
}  // namespace zelk::test
