// --adapter in a namespace with two extra adapters, 10.200.0.1 (zelkadapter0) and
// 10.200.1.1 (zelkadapter1); the devices are found only through the second.
#include <unistd.h>

#include "cli/exit_codes.h"
#include "fake_socket_api.h"
#include "net/socket_api.h"
#include "zelkctl_fixture.h"

namespace zelk::test {
namespace {

using namespace cli;

// Starting the devices is left to each test rather than done in SetUp, because the test of
// unusable adapters needs none.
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
    // The interface name and its address must select the same adapter.
    for (const char* adapter : {"zelkadapter1", "10.200.1.1"}) {
        const ZelkctlRun run = runZelkctl({"list", "--format", "json", "--adapter", adapter});
        EXPECT_EQ(run.code, ExitSuccess) << run.err;
        EXPECT_EQ(json::parse(run.out).size(), 2u) << adapter;
        // With one adapter chosen there is nothing to say about several.
        EXPECT_EQ(run.err.find("several adapters"), std::string::npos) << run.err;
    }
    // Without it (or with "all") every usable adapter is searched, and each device names the
    // one it answered on.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", "--format", "json"},
          std::vector<std::string>{"list", "--format", "json", "--adapter", "all"}}) {
        const ZelkctlRun all = runZelkctl(args);
        EXPECT_EQ(all.code, ExitSuccess) << all.err;
        const json devices = json::parse(all.out);
        ASSERT_EQ(devices.size(), 2u) << all.out;
        for (const json& d : devices) EXPECT_EQ(d["adapter"], "zelkadapter1");
    }
    // The first adapter alone finds nothing, and says where to look.
    const ZelkctlRun first = runZelkctl({"list", "--format", "json", "--adapter", "zelkadapter0"});
    // Finding nothing still leaves a valid empty array on the output; the advice goes to the error
    // stream, where it cannot disturb a program reading the JSON.
    EXPECT_EQ(json::parse(first.out).size(), 0u);
    EXPECT_NE(first.err.find("zelkctl doctor"), std::string::npos) << first.err;
}

TEST_F(ZelkctlAdapters, TheReplyPortIsUsedAndAPortHeldElsewhereExitsWithThree) {
    startDevices();
    // Remembers where the log stands, so that only lines from this run are matched and counted.
    const std::size_t from = m_sim.lineCount();
    const ZelkctlRun run =
        runZelkctl({"list", "--format", "json", "--reply-port", "40133", "--requests", "2"});
    EXPECT_EQ(run.code, ExitSuccess) << run.err;
    EXPECT_EQ(json::parse(run.out).size(), 2u);
    EXPECT_TRUE(m_sim.waitForLine("recv 10.200.1.1:40133 DiscoveryRequest", 2s, from));
    m_sim.deviceStates();
    // One line for each of the two requests asked for, both sent from the chosen reply port, which
    // the simulator logs as the sender's port.
    EXPECT_EQ(m_sim.linesContaining("recv 10.200.1.1:40133 DiscoveryRequest", from).size(), 2u);

    // A plain UDP socket without SO_REUSEADDR, bound on every address, keeps the port from anyone
    // else. It has to stay open until the run below has ended.
    const int holder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    const sockaddr_in any = makeAddress(htonl(INADDR_ANY), 40134);
    ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
    const ZelkctlRun held = runZelkctl({"list", "--reply-port", "40134"});
    ::close(holder);
    EXPECT_EQ(held.code, ExitNetworkSetUp);
    EXPECT_NE(held.err.find("cannot bind the reply port 40134: Address already in use"),
              std::string::npos)
        << held.err;
    EXPECT_TRUE(held.out.empty());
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
    // Three ways to fail: an address this host lacks, whose message lists the adapters there are,
    // the loopback's name, and a name with an ESC, which the message must show in visible form.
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

    // No real adapter fails on demand, so a fake socket layer supplies the error codes. The first
    // run fails at bind.
    FakeSocketApi fake;
    fake.bindErrno = EADDRNOTAVAIL;
    setSocketApi(&fake);
    const ZelkctlRun unbound = runZelkctl({"list", "--adapter", "zelkadapter0"});
    // The bind error is cleared first; otherwise the second run would stop there and never reach
    // the multicast option.
    fake.bindErrno = 0;
    fake.failingOptions[IP_MULTICAST_IF] = ENODEV;
    const ZelkctlRun noMulticast =
        runZelkctl({"set-ip", macOf(1), "127.1.0.9", "--adapter", "10.200.0.1"});
    // The fake is a local object, so it is taken out before the test returns and before any
    // expectation is checked.
    setSocketApi(nullptr);
    EXPECT_EQ(unbound.code, ExitNetworkSetUp);
    // The whole error text is compared, so a second message would fail the test. The adapter was
    // given by name here and by address in the other run, yet both messages show the address.
    EXPECT_EQ(unbound.err,
              "zelkctl: cannot bind the discovery socket to adapter 10.200.0.1: "
              "Cannot assign requested address\n");
    EXPECT_EQ(noMulticast.code, ExitNetworkSetUp);
    EXPECT_EQ(noMulticast.err,
              "zelkctl: cannot send multicast through adapter 10.200.0.1: No such device\n");
}

}  // namespace
}  // namespace zelk::test
