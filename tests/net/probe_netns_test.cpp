// The reachability probe against simulated web servers, and the worker's set-up failure
// when the chosen adapter cannot be bound.
#include <gtest/gtest.h>

#include <functional>

#include "engine_netns_fixture.h"
#include "net/pinger.h"
#include "protocol/reply_decoder.h"

namespace zelk::test {
namespace {

using Clock = std::chrono::steady_clock;

class ProbeOverSockets : public EngineOverSockets {
  protected:
    void SetUp() override {
        EngineOverSockets::SetUp();
        json serving = device(1, "127.1.0.1", "serving");
        json refusing = device(2, "127.1.0.2", "refusing");
        refusing["web"] = "refuse";
        json silent = device(3, "127.1.0.3", "silent");
        silent["web"] = "never-answer";
        ASSERT_TRUE(m_sim.startWithConfig({{"devices", {serving, refusing, silent}}}));
    }
    void TearDown() override {
        setChosenAdapter(0);
        EngineOverSockets::TearDown();
    }

    // The answer and how long it took.
    static std::pair<bool, Clock::duration> probe(const char* address) {
        const auto start = Clock::now();
        const bool answered = Pinger::rawPing(netIp(address));
        return {answered, Clock::now() - start};
    }
};

TEST_F(ProbeOverSockets, AListeningDeviceAnswersAndTheConnectionIsClosed) {
    const std::size_t from = m_sim.lineCount();
    const auto [answered, took] = probe("127.1.0.1");
    EXPECT_TRUE(answered);
    EXPECT_LT(took, 1s);
    EXPECT_TRUE(m_sim.waitForLine("web device=02:5A:00:00:00:01 connection", 2s, from));
}

TEST_F(ProbeOverSockets, RefusingAndSilentAddressesGiveUpAtTheDeadline) {
    for (const char* address : {"127.1.0.2", "127.1.0.3"}) {
        const auto [answered, took] = probe(address);
        EXPECT_FALSE(answered) << address;
        EXPECT_GE(took, 1500ms) << address;
        EXPECT_LT(took, 3s) << address;  // the last attempt is bounded by the time left
    }
}

// A raised flag ends the probe and the unanswered assignment long before their deadlines,
// both while a connection attempt hangs and while the next one is awaited.
TEST_F(ProbeOverSockets, ACancelledWaitEndsWithinTheCheckInterval) {
    EngineTimings timings = engineTimings();
    timings.probeDeadline = 60s;
    timings.replyWait = 60s;
    setEngineTimings(timings);
    startWorker();
    const AddressSettings nobody{netIp("127.1.0.9"), netIp("255.0.0.0"), 0, testMac(0x77)};
    char message[kMessageBufferSize] = "";
    struct Case {
        const char* what;
        std::function<bool(const CancelFlag&)> wait;  // true when it gave a positive answer
    };
    const Case cases[] = {
        {"probe of a silent port",
         [](const CancelFlag& c) { return Pinger::rawPing(netIp("127.1.0.3"), &c); }},
        {"probe of a refusing port",
         [](const CancelFlag& c) { return Pinger::rawPing(netIp("127.1.0.2"), &c); }},
        {"assignment nobody answers",
         [&](const CancelFlag& c) {
             return assignAddress(nobody, nullptr, message, 1, &c) != ReplyResult::NoReply;
         }},
    };
    for (const Case& c : cases) {
        CancelFlag flag;
        std::thread canceller([&] {
            std::this_thread::sleep_for(300ms);
            flag.cancel();
        });
        const auto start = Clock::now();
        EXPECT_FALSE(c.wait(flag)) << c.what;
        const auto took = Clock::now() - start;
        canceller.join();
        EXPECT_GE(took, 300ms) << c.what;
        EXPECT_LT(took, 300ms + kCancelCheckInterval + 150ms) << c.what;
    }
}

TEST_F(ProbeOverSockets, AChosenAdapterThatIsGoneFailsAtOnce) {
    EngineTimings timings = engineTimings();
    timings.probeDeadline = 60s;
    setEngineTimings(timings);
    setChosenAdapter(0x0A630001);  // 10.99.0.1: no interface has it
    const auto [answered, took] = probe("127.1.0.1");
    EXPECT_FALSE(answered);
    EXPECT_LT(took, 5s);
}

TEST_F(ProbeOverSockets, TheWorkerEndsWithItsTextWhenTheAdapterCannotBeBound) {
    setChosenAdapter(0x0A630001);
    EXPECT_EQ(runWorkerToExit(), -4);
    const auto boxes = m_ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Network Failure.\n(Binding socket failed! Error: 99)");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_TRUE(loggedLines(m_sim, "DiscoveryRequest").empty());
}

}  // namespace
}  // namespace zelk::test
