// --adapter in a namespace with two extra adapters, 10.200.0.1 (zelkadapter0) and
// 10.200.1.1 (zelkadapter1); the devices are found only through the second.
#include "cli/exit_codes.h"
#include "fake_socket_api.h"
#include "net/socket_api.h"
#include "zelkctl_fixture.h"

namespace zelk::test {
namespace {

using namespace cli;

class ZelkctlAdapters : public ZelkctlOverSockets {
  protected:
    void startDevices() {
        ASSERT_TRUE(m_sim.startWithConfig({{"devices", json::array({device(1, "127.1.0.1", "Hall"),
                                                                    device(2, "0.0.0.0", "New")})}},
                                          {"--interface-address", "10.200.1.1"}));
    }
};

TEST_F(ZelkctlAdapters, AnAddressOrAnInterfaceNameBindsDiscoveryToThatAdapter) {
    startDevices();
    for (const char* adapter : {"zelkadapter1", "10.200.1.1"}) {
        const ZelkctlRun run = runZelkctl({"list", "--format", "json", "--adapter", adapter});
        EXPECT_EQ(run.code, ExitSuccess) << run.err;
        EXPECT_EQ(json::parse(run.out).size(), 2u) << adapter;
        EXPECT_EQ(run.err.find("several adapters"), std::string::npos) << run.err;
    }
    // Without it, routing sends the request elsewhere, and a hint says why nothing came.
    const ZelkctlRun routed = runZelkctl({"list", "--format", "json"});
    EXPECT_EQ(routed.code, ExitSuccess);
    EXPECT_EQ(json::parse(routed.out).size(), 0u);
    EXPECT_NE(routed.err.find("several adapters and no --adapter"), std::string::npos)
        << routed.err;
}

TEST_F(ZelkctlAdapters, TheCheckAfterAnAssignmentConnectsFromTheAdapter) {
    startDevices();
    const std::size_t from = m_sim.lineCount();
    const ZelkctlRun run =
        runZelkctl({"set-ip", macOf(2), "127.1.0.2", "--adapter", "zelkadapter1"});
    EXPECT_EQ(run.code, ExitSuccess) << run.err;
    const auto connections = logged("connection from=", from);
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_NE(connections[0].find("from=10.200.1.1:"), std::string::npos) << connections[0];
}

TEST_F(ZelkctlAdapters, AnAdapterThatCannotBeUsedExitsWithThree) {
    struct Case {
        const char* adapter;
        const char* err;
    };
    for (const Case& c : {Case{"10.200.7.1",
                               "adapter 10.200.7.1 is not an address of this host "
                               "(this host's adapters: zelkadapter0 (10.200.0.1) "
                               "zelkadapter1 (10.200.1.1))"},
                          Case{"lo",
                               "adapter \"lo\" is neither an address of this host nor an "
                               "interface"},
                          Case{"eth\x1B[2J", "adapter \"eth\\x1B[2J\""}}) {
        const ZelkctlRun run = runZelkctl({"list", "--adapter", c.adapter});
        EXPECT_EQ(run.code, ExitNetworkSetUp) << c.adapter;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }

    FakeSocketApi fake;
    fake.bindErrno = EADDRNOTAVAIL;
    setSocketApi(&fake);
    const ZelkctlRun unbound = runZelkctl({"list", "--adapter", "zelkadapter0"});
    fake.bindErrno = 0;
    fake.failingOptions[IP_MULTICAST_IF] = ENODEV;
    const ZelkctlRun noMulticast =
        runZelkctl({"set-ip", macOf(1), "127.1.0.9", "--adapter", "10.200.0.1"});
    setSocketApi(nullptr);
    EXPECT_EQ(unbound.code, ExitNetworkSetUp);
    EXPECT_EQ(unbound.err,
              "zelkctl: cannot bind the discovery socket to adapter 10.200.0.1: "
              "Cannot assign requested address\n");
    EXPECT_EQ(noMulticast.code, ExitNetworkSetUp);
    EXPECT_EQ(noMulticast.err,
              "zelkctl: cannot send multicast through adapter 10.200.0.1: No such device\n");
}

}  // namespace
}  // namespace zelk::test
