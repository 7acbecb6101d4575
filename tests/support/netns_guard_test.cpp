// The namespace guard judges a namespace by its routes and interfaces, never by the
// environment.
#include "netns_guard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace zelk::test {
namespace {

namespace fs = std::filesystem;

// One header line here and two in kDevHeader, matching the number of lines namespaceProblem skips
// in each file.
const std::string kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
const std::string kMulticastOverLo = "lo\t000000E0\t00000000\t0001\t0\t0\t0\t000000F0\t0\t0\t0\n";
const std::string kDevHeader =
    "Inter-|   Receive                  |  Transmit\n face |bytes    packets errs|bytes\n";
// It has the all-zero destination and prefix 00 of a default route, but its flags 00200200 contain
// the bit 0x0200, so the guard passes over it.
const std::string kRejectAll6 =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";

// The colon follows the name directly, as the guard cuts the first field there: "lo:" becomes lo.
std::string dev(std::initializer_list<const char*> names) {
    std::string text = kDevHeader;
    for (const char* name : names) text += std::string("  ") + name + ":       0       0    0\n";
    return text;
}

// /proc/<pid>/net as a directory of the test's own.
class ProcNet {
  public:
    // A null route6 writes no ipv6_route file, which stands for a kernel without IPv6.
    ProcNet(const std::string& route, const std::string& devices, const std::string* route6) {
        // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
        char pattern[] = "/tmp/netns-guard-XXXXXX";
        m_dir = mkdtemp(pattern);
        // Each temporary stream is closed at the end of its statement, so the guard finds the full
        // content.
        std::ofstream(m_dir + "/route") << route;
        std::ofstream(m_dir + "/dev") << devices;
        if (route6) std::ofstream(m_dir + "/ipv6_route") << *route6;
    }
    ~ProcNet() { fs::remove_all(m_dir); }
    const std::string& path() const { return m_dir; }

  private:
    std::string m_dir;
};

TEST(NetnsGuard, JudgesTheRoutesAndInterfaces) {
    // Flags 00000003 lack the bit 0x0200, so this one counts; the guard names eth0 from the tenth
    // field.
    const std::string defaultRoute6 =
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "fe800000000000000000000000000001 00000400 00000001 00000000 00000003     eth0\n";
    struct Case {
        const char* what;
        std::string route, devices;
        std::optional<std::string> route6;
        const char* problem;  // a part of the reason, or null for none
    };
    // Each refused case breaks a single rule while the rest of its files would pass. The
    // look-alike zelkadapter0x shows that the whole name has to match, not just its beginning.
    const Case cases[] = {
        {"lo and two test adapters", kRouteHeader + kMulticastOverLo,
         dev({"lo", "zelkadapter0", "zelkadapter1"}), kRejectAll6, nullptr},
        {"no IPv6 at all", kRouteHeader + kMulticastOverLo, dev({"lo"}), std::nullopt, nullptr},
        {"an IPv4 default route",
         kRouteHeader + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", dev({"lo"}),
         kRejectAll6, "a default route via eth0"},
        {"an IPv6 default route", kRouteHeader, dev({"lo"}), kRejectAll6 + defaultRoute6,
         "an IPv6 default route via eth0"},
        {"a real interface", kRouteHeader, dev({"lo", "eth0"}), kRejectAll6, "the interface eth0"},
        {"a look-alike adapter", kRouteHeader, dev({"lo", "zelkadapter0x"}), kRejectAll6,
         "the interface zelkadapter0x"},
    };
    for (const Case& c : cases) {
        ProcNet net(c.route, c.devices, c.route6 ? &*c.route6 : nullptr);
        const std::string problem = namespaceProblem(net.path());
        // A refused case has to contain its reason; an accepted one has to give no text at all.
        if (c.problem) {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
        } else {
            EXPECT_EQ(problem, "") << c.what;
        }
    }
    EXPECT_NE(namespaceProblem("/nonexistent"), "");  // a check it cannot make fails
}

// Run inside scripts/netns-run: this namespace passes, the host's (PID 1 lives there) does
// not, whatever the environment says.
TEST(NetnsGuard, AcceptsThisNamespaceAndRefusesTheHosts) {
    // Set on purpose to show it has no say: the host's namespace must still be refused below.
    setenv("ZELK_IN_NETNS", "1", 1);
    EXPECT_EQ(namespaceProblem(), "");
    // Any reason will do here, as routes and interfaces differ from one host to the next.
    const std::string host = namespaceProblem("/proc/1/net");
    EXPECT_NE(host, "") << "PID 1 shares this namespace: run the test under scripts/netns-run";
}

}  // namespace
}  // namespace zelk::test
