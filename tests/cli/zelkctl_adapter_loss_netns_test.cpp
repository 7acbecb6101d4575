// An adapter that goes while zelkctl searches or assigns through it: named, exit code 3,
// and no word of a firewall. The adapter is one the test makes (zelkadapter5).
#include <future>

#include "cli/exit_codes.h"
#include "support/temporary_adapter.h"
#include "zelkctl_fixture.h"

namespace zelk::test {
namespace {

using namespace cli;

class ZelkctlAdapterLoss : public ZelkctlOverSockets {
  protected:
    // Applies the change once the simulator has logged a line with what.
    std::future<bool> applyAfter(std::string what, TemporaryAdapter::Change change) {
        return std::async(std::launch::async, [this, what, change] {
            return m_sim.waitForLine(what, 10s) && m_adapter.apply(change);
        });
    }

    TemporaryAdapter m_adapter{5};
};

TEST_F(ZelkctlAdapterLoss, AListWhoseAdapterWentExitsWithThreeAndNamesIt) {
    ASSERT_TRUE(m_adapter.ready());
    // 20 replies 50 ms apart: the adapter goes after the first.
    ASSERT_TRUE(m_sim.start(
        {"--devices", "20", "--spacing-ms", "50", "--interface-address", m_adapter.address()}));
    auto gone = applyAfter("DiscoveryReply", TemporaryAdapter::Change::Remove);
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

}  // namespace
}  // namespace zelk::test
