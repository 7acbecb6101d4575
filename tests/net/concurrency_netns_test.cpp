// The worker, its passes, address assignments and the UI thread's readers at once: run
// under ThreadSanitizer (ZELK_SANITIZE=thread) this shows the locking holds.
#include <gtest/gtest.h>

#include <atomic>

#include "engine_netns_fixture.h"
#include "net/pinger.h"
#include "protocol/reply_decoder.h"

namespace zelk::test {
namespace {

class ConcurrencyOverSockets : public EngineOverSockets {};

TEST_F(ConcurrencyOverSockets, WorkerPassesAssignmentsAndReadersRunTogether) {
    ASSERT_TRUE(m_sim.start({"--devices", "40", "--jitter-ms", "30", "--apply-on", "set-address"}));
    startWorker();
    ASSERT_EQ(getDeviceCount(), 40);

    std::atomic<bool> done{false};
    std::atomic<int> countsRead{0};
    // A second reader of the shared state, as the main window's handlers are.
    std::thread reader([&] {
        while (!done) {
            countsRead += getDeviceCount() >= 0;
            std::lock_guard lock(g_deviceLock);
            for (const auto& record : g_deviceList) EXPECT_TRUE(isValidRecord(record));
        }
    });

    // The UI thread: refreshes, assignments and probes, interleaved with the passes.
    char message[kMessageBufferSize];
    for (int round = 0; round < 4; ++round) {
        clearDeviceList();
        const std::string ip = "127.2.0." + std::to_string(round + 1);
        const AddressSettings settings{netIp(ip.c_str()), netIp("255.0.0.0"), netIp("127.0.0.1"),
                                       testMac(5)};
        const int result = assignAddress(settings, nullptr, message, 0);
        EXPECT_TRUE(result == ReplyResult::Ok || result == ReplyResult::BadReply) << result;
        EXPECT_TRUE(Pinger::rawPing(netIp("127.1.0.9")));
        std::lock_guard lock(g_deviceLock);
        for (const auto& record : g_deviceList) EXPECT_EQ(record.messageType, 2);
    }
    clearDeviceList();
    const int finished = m_ui.postCount(FinishedDiscovery);
    ASSERT_TRUE(m_ui.waitForPosts(FinishedDiscovery, finished + 1, 30s));
    done = true;
    reader.join();
    EXPECT_GT(countsRead, 0);
    EXPECT_TRUE(m_ui.boxes().empty());
}

}  // namespace
}  // namespace zelk::test
