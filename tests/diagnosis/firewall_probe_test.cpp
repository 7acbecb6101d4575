// Naming the active firewall services from files anyone may read, in a made-up root.
#include "diagnosis/firewall_probe.h"

#include <gtest/gtest.h>

#include "fake_root.h"

namespace zelk::diagnosis {
namespace {

TEST_F(FakeRoot, NamesTheServicesThatAreActive) {
    EXPECT_TRUE(activeFirewallServices(m_root).empty());
    // The file being there is not enough: ENABLED=no leaves ufw out, and a process named systemd
    // is no firewall.
    write("etc/ufw/ufw.conf", "# comment\nENABLED=no\n");
    write("proc/1/comm", "systemd\n");
    EXPECT_TRUE(activeFirewallServices(m_root).empty());

    write("etc/ufw/ufw.conf", "ENABLED=yes\nLOGLEVEL=low\n");
    // Each service is found by a different sign: a running process's name, a setting, a unit
    // wanted at boot. The expected list also fixes their order.
    write("proc/812/comm", "firewalld\n");
    write("etc/systemd/system/multi-user.target.wants/nftables.service", "");
    EXPECT_EQ(activeFirewallServices(m_root),
              (std::vector<std::string>{"firewalld", "ufw", "nftables"}));
}

TEST_F(FakeRoot, FirewalldEnabledAtBootCountsWithoutItsProcess) {
    write("etc/systemd/system/multi-user.target.wants/firewalld.service", "");
    EXPECT_EQ(activeFirewallServices(m_root), std::vector<std::string>{"firewalld"});
}

TEST_F(FakeRoot, WithoutTheRightNoRuleIsReadAndTheServicesAreNamed) {
    write("etc/ufw/ufw.conf", "ENABLED=yes\n");
    // Right::Denied settles the question in the test, so the outcome is the same whether or not
    // the test runs as root.
    const FirewallState state = probeFirewall(0, {m_root, FirewallProbeSetting::Right::Denied});
    EXPECT_EQ(state.reading, FirewallState::Reading::NoRight);
    EXPECT_TRUE(state.dropping.empty());
    EXPECT_EQ(state.activeServices, std::vector<std::string>{"ufw"});
}

}  // namespace
}  // namespace zelk::diagnosis
