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
// zelkctl run against silent devices behind adapter 5, which goes with the first request.
void runWhileTheAdapterGoes(int devices, const std::vector<std::string>& args, ZelkctlRun& run) {
    TemporaryAdapter adapter(5);
    SimulatorProcess sim;
    ASSERT_TRUE(startBehind(sim, adapter,
                            {"--devices", std::to_string(devices), "--set-address", "silent"}));
    auto gone = applyAfter(sim, "SetAddressRequest", adapter, TemporaryAdapter::Change::Remove);
    run = runZelkctl(args);
    ASSERT_TRUE(gone.get());
}

TEST_F(ZelkctlAdapterLoss, AListWhoseAdapterWentExitsWithThreeAndNamesIt) {
    TemporaryAdapter adapter(5);
    // 20 replies 50 ms apart: the adapter goes after the first.
    ASSERT_TRUE(startBehind(m_sim, adapter, {"--devices", "20", "--spacing-ms", "50"}));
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
        ZelkctlRun run{};
        ASSERT_NO_FATAL_FAILURE(runWhileTheAdapterGoes(1, {"set-ip", macOf(1), "127.9.0.9"}, run));
        EXPECT_EQ(run.code, ExitNetworkSetUp) << run.err;
        EXPECT_NE(run.err.find("zelkctl: " + macOf(1) + ": " + said + "\n"), std::string::npos)
            << run.err;
    }
    {
        // The second row's request cannot go out any more: it fails at once, the same way.
        SCOPED_TRACE("provision");
        ScratchFile csv("mac,ip\n" + macOf(1) + ",127.9.0.1\n" + macOf(2) + ",127.9.0.2\n");
        ZelkctlRun run{};
        ASSERT_NO_FATAL_FAILURE(
            runWhileTheAdapterGoes(2, {"provision", csv.path(), "--format", "json"}, run));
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
