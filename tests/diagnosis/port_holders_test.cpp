// Naming the processes that hold a UDP port, from a made-up /proc.
#include "diagnosis/port_holders.h"

#include <algorithm>

#include "fake_root.h"

namespace zelk::diagnosis {
namespace {

constexpr char kHeading[] =
    "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
    "timeout inode ref pointer drops\n";

std::string udpLine(const char* local, const char* inode) {
    return std::string("  12: ") + local +
           " 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000        0 " + inode +
           " 2 0000000000000000 0\n";
}

TEST_F(FakeRoot, TheProcessesHoldingThePortAreNamed) {
    // Port 40135 is 0x9CC7: on any address (inode 4242) and on 10.200.1.1 (inode 4343).
    write("proc/net/udp", kHeading + udpLine("00000000:9CC7", "4242") +
                              udpLine("0101C80A:9CC7", "4343") + udpLine("00000000:0035", "5353"));
    // An open socket shows in /proc as a link whose text holds its inode; this ties process 77 to
    // the first row of the table.
    link("proc/77/fd/3", "socket:[4242]");
    write("proc/77/comm", "holder\n");
    link("proc/78/fd/0", "/dev/null");
    link("proc/78/fd/5", "socket:[5353]");
    write("proc/78/comm", "resolver\n");
    link("proc/79/fd/4", "socket:[4343]");
    write("proc/79/comm", "other\n");
    // A link named self leads to 77 again; following it would name that holder twice.
    link("proc/self", "77");

    std::vector<PortHolder> holders = udpPortHolders(40135, m_root);
    // The order in which a folder is listed is unspecified, so the holders are sorted before they
    // are indexed.
    std::sort(holders.begin(), holders.end(),
              [](const PortHolder& a, const PortHolder& b) { return a.pid < b.pid; });
    ASSERT_EQ(holders.size(), 2u);
    EXPECT_EQ(holders[0].pid, 77);
    EXPECT_EQ(holders[0].name, "holder");
    EXPECT_EQ(holders[1].pid, 79);
    EXPECT_TRUE(udpPortHolders(40136, m_root).empty());
}

TEST_F(FakeRoot, NoTableNoHolder) {
    EXPECT_TRUE(udpPortHolders(40135, m_root).empty());
}

}  // namespace
}  // namespace zelk::diagnosis
