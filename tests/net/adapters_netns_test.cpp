// The adapter list and choice in a namespace with two extra adapters, 10.200.0.1 and
// 10.200.1.1 (scripts/netns-run --adapters 2).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "engine_netns_fixture.h"
#include "net/pinger.h"

namespace zelk::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kAdapter0 = 0x0AC80001;  // 10.200.0.1, host order
constexpr std::uint32_t kAdapter1 = 0x0AC80101;  // 10.200.1.1

class AdaptersOverSockets : public EngineOverSockets {
  protected:
    void TearDown() override {
        EngineOverSockets::TearDown();
        setChosenAdapter(0);
    }
};

TEST_F(AdaptersOverSockets, ListsTheUpAdaptersButNotLoopbackInTheSystemsOrder) {
    ASSERT_EQ(getLocalAddressCount(), 2);
    EXPECT_EQ(getLocalAddress(0), kAdapter0);
    EXPECT_EQ(getLocalAddress(1), kAdapter1);
    EXPECT_EQ(getLocalAddress(2), 0u);
    EXPECT_EQ(getLocalAddress(-1), 0u);

    const std::vector<LocalAdapter> adapters = getLocalAdapters();
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].hostOrder, kAdapter0);
    EXPECT_EQ(adapters[0].name, "zelkadapter0");
    EXPECT_EQ(adapters[1].hostOrder, kAdapter1);
    EXPECT_EQ(adapters[1].name, "zelkadapter1");
}

TEST_F(AdaptersOverSockets, DiscoveryGoesOutThroughTheChosenAdapter) {
    // The devices join the group on the second adapter only.
    ASSERT_TRUE(m_sim.start({"--devices", "2", "--interface-address", "10.200.1.1"}));
    for (const auto& [choice, found] : {std::pair{kAdapter0, 0}, std::pair{kAdapter1, 2}}) {
        m_ui.answerAdapterDialog(choice);
        const int dialogs = m_ui.adapterDialogRuns();
        const std::size_t from = m_sim.lineCount();
        startWorker();
        EXPECT_EQ(m_ui.adapterDialogRuns(), dialogs + 1);
        EXPECT_EQ(getDeviceCount(), found) << std::hex << choice;
        if (found) {
            const auto requests = loggedLines(m_sim, "recv 10.200.1.1:", from);
            ASSERT_EQ(requests.size(), 1u);  // sent from the chosen address
            EXPECT_NE(requests[0].find("DiscoveryRequest"), std::string::npos);
        }
        stopDiscoveryWorker();
        ASSERT_TRUE(waitForDiscoveryWorkerEnd(30s));
        resetDiscoveryWorkerForTest();
    }
}

TEST_F(AdaptersOverSockets, CancellingTheDialogLeavesTheSocketUnbound) {
    ASSERT_TRUE(m_sim.start({"--devices", "1"}));  // joined on 127.0.0.1
    m_ui.answerAdapterDialog(std::nullopt);
    startWorker();
    EXPECT_EQ(m_ui.adapterDialogRuns(), 1);
    EXPECT_FALSE(getChosenAdapter());
    EXPECT_EQ(getDeviceCount(), 1);  // the system's route for the group: lo
}

TEST_F(AdaptersOverSockets, TheProbeConnectsFromTheChosenAdapter) {
    ASSERT_TRUE(m_sim.start({"--devices", "1"}));
    setChosenAdapter(kAdapter1);
    EXPECT_TRUE(Pinger::rawPing(netIp("127.1.0.1")));
    EXPECT_TRUE(m_sim.waitForLine("connection from=10.200.1.1:", 2s));
}

// The attempts share one socket: after a second of refusals the web server that starts then
// is reached, still from the chosen adapter.
TEST_F(AdaptersOverSockets, TheProbeKeepsTryingFromTheChosenAdapterUntilAServerListens) {
    EngineTimings timings = engineTimings();
    timings.probeDeadline = 10s;
    setEngineTimings(timings);
    setChosenAdapter(kAdapter1);
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kDeviceWebPort);
    address.sin_addr.s_addr = netIp("127.1.0.5");
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::thread server([listener] {
        std::this_thread::sleep_for(1s);  // refused meanwhile: nothing listens yet
        listen(listener, 4);
    });
    const auto start = Clock::now();
    const bool answered = Pinger::rawPing(netIp("127.1.0.5"));
    const auto took = Clock::now() - start;
    server.join();
    EXPECT_TRUE(answered);
    EXPECT_GE(took, 1s);
    EXPECT_LT(took, 3s);
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const int accepted =
        accept4(listener, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    EXPECT_GE(accepted, 0);
    EXPECT_EQ(ntohl(peer.sin_addr.s_addr), kAdapter1);
    if (accepted >= 0) close(accepted);
    close(listener);
}

// Without a restart: the pass after the change goes out from the new adapter, and the
// devices that joined the group there answer it.
TEST_F(AdaptersOverSockets, AChangeOfAdapterAtRunTimeMovesTheNextRequest) {
    ASSERT_TRUE(m_sim.start({"--devices", "2", "--interface-address", "10.200.1.1"}));
    m_ui.answerAdapterDialog(kAdapter0);
    startWorker();
    EXPECT_EQ(getDeviceCount(), 0);

    std::size_t from = m_sim.lineCount();
    requestAdapterChange(kAdapter1);
    refresh();
    EXPECT_EQ(getDeviceCount(), 2);
    auto requests = loggedLines(m_sim, "DiscoveryRequest", from);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("recv 10.200.1.1:"), std::string::npos) << requests[0];
    EXPECT_FALSE(lastWorkerPassEnd().adapterChangeFailure);

    // An address the host does not have: reported, and discovery stays where it was.
    from = m_sim.lineCount();
    requestAdapterChange(0x0AC80909);  // 10.200.9.9
    refresh();
    const auto failure = lastWorkerPassEnd().adapterChangeFailure;
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->failure.step, DiscoverySocketStep::Bind);
    EXPECT_EQ(failure->failure.systemError, EADDRNOTAVAIL);
    EXPECT_EQ(getDeviceCount(), 2);
    requests = loggedLines(m_sim, "DiscoveryRequest", from);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("recv 10.200.1.1:"), std::string::npos) << requests[0];
    EXPECT_EQ(m_ui.adapterDialogRuns(), 1);
}

}  // namespace
}  // namespace zelk::test
