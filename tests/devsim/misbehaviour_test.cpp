// Misbehaviours that the engine's tests rely on, as they arrive over a real socket: the
// bytes are exactly those the device's configuration describes, and the timing holds.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "devsim/device_simulator.h"
#include "support/netns_guard.h"
#include "support/raw_sockets.h"
#include "support/simulator_process.h"

namespace zelk::test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Starts simulators whose devices are configured to misbehave, then compares what a real UDP
// client receives with what the device logic produces in-process. Small JSON changes laid over one
// base device describe the cases. The fixture owns one simulator and one client; a test that needs
// another run creates its own process but keeps the same client. Content is checked byte for byte,
// timing through the arrival time stored with each datagram.
class MisbehaviourTest : public ::testing::Test {
  protected:
    void SetUp() override { requireNetworkNamespace(); }

    // The device's discovery reply as the simulator's own logic builds it.
    static Bytes expectedReply(const nlohmann::json& device) {
        // The JSON goes through the simulator's own parsing and reply building, with no socket
        // involved. A match therefore shows that the bytes survived the trip over the network; it
        // does not show that the builder itself is right.
        devsim::RunConfig run;
        run.devices.emplace_back();
        devsim::applyDeviceJson(device, run.devices.back());
        devsim::DeviceSimulator core(run);
        return core.discoveryReply(core.devices()[0]);
    }

    // Uses EXPECT rather than ASSERT because gtest's fatal checks need a function returning void.
    // After a failed start it still goes on to collect, and the caller's check on the reply count
    // then fails too.
    std::vector<ReceivedDatagram> discover(const nlohmann::json& config,
                                           std::vector<std::string> args = {}) {
        EXPECT_TRUE(sim.startWithConfig(config, args));
        EXPECT_TRUE(client.sendDiscovery());
        return client.collect(600ms);
    }

    SimulatorProcess sim;
    UdpClient client{ipv4("127.0.0.1")};
};

const nlohmann::json kBase = {{"mac", "02:5A:00:00:40:01"}, {"ip", "127.1.0.1"}, {"name", "Odd"}};

// Works on a copy, so kBase stays unchanged. Keys in extra replace those of the same name and new
// ones are added: passing only a name keeps the base MAC and ip.
nlohmann::json with(const nlohmann::json& extra) {
    nlohmann::json device = kBase;
    device.update(extra);
    return device;
}

TEST_F(MisbehaviourTest, MalformedRepliesArriveWithExactlyTheirBytes) {
    // The explicit length 5 for "ab\0cd" keeps the embedded zero byte, which a plain C string
    // would end at.
    const std::vector<nlohmann::json> cases = {
        with({{"pad_to", 2000}}),  // longer than the tool's 1456-byte buffer
        with({{"claim_payload_length", 1000}}),
        with({{"undefined_tag_after", "mask"}}),
        with({{"name", std::string("ab\0cd", 5)}, {"repeated_fields", {{"name", "first"}}}}),
        with({{"name", std::string(255, 'n')}}),
        with({{"magic", "ZELk"}}),
    };
    for (const nlohmann::json& device : cases) {
        SCOPED_TRACE(device.dump());
        SimulatorProcess one;
        ASSERT_TRUE(one.startWithConfig({{"devices", {device}}}));
        ASSERT_TRUE(client.sendDiscovery());
        const auto replies = client.collect(300ms);
        ASSERT_EQ(replies.size(), 1u);
        const Bytes expected = expectedReply(device);
        EXPECT_EQ(replies[0].length, expected.size());
        EXPECT_EQ(replies[0].bytes, expected);
    }
}

TEST_F(MisbehaviourTest, DuplicatesAndJunkFollowTheReply) {
    const nlohmann::json device =
        with({{"duplicates", 1}, {"junk_after", {"wrong-magic", "discovery-request", "empty"}}});
    const auto replies = discover({{"devices", {device}}});
    // One reply, one duplicate and three junk datagrams make five, with the junk in the order it
    // was configured.
    ASSERT_EQ(replies.size(), 5u);
    const Bytes reply = expectedReply(device);
    EXPECT_EQ(replies[0].bytes, reply);
    EXPECT_EQ(replies[1].bytes, reply);
    EXPECT_EQ(std::string(replies[2].bytes.begin(), replies[2].bytes.begin() + 4), "ZELk");
    EXPECT_EQ(replies[3].length, 14u);
    // An empty UDP datagram is still delivered, so it counts as a reply of length 0.
    EXPECT_EQ(replies[4].length, 0u);
    EXPECT_TRUE(sim.waitForLine("junk=empty device=02:5A:00:00:40:01 length=0 bytes=", 1s));
}

TEST_F(MisbehaviourTest, SpacingAndDelayHoldBetweenReplies) {
    const nlohmann::json config = {
        {"spacing_ms", 250},
        {"devices",
         {with(nlohmann::json::object()), with({{"mac", "02:5A:00:00:40:02"}, {"ip", "127.1.0.2"}}),
          with({{"mac", "02:5A:00:00:40:03"}, {"ip", "127.1.0.3"}})}}};
    // With 250 ms spacing the three replies are due at about 0, 250 and 500 ms, so the 600 ms
    // collection outlasts the last one. The lower bounds sit 5 ms under the due times; the gap
    // between first and last gets 100 ms of slack, as a late first reply shortens it.
    ASSERT_TRUE(sim.startWithConfig(config));
    const auto sentAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.sendDiscovery());
    const auto replies = client.collect(600ms);
    ASSERT_EQ(replies.size(), 3u);
    // Lower bounds only: a busy machine may add to a gap, never take from it.
    EXPECT_GE(replies[2].at - sentAt, 495ms);
    EXPECT_GE(replies[1].at - sentAt, 245ms);
    EXPECT_GE(replies[2].at - replies[0].at, 400ms);

    SimulatorProcess delayed;
    sim.stop();
    ASSERT_TRUE(delayed.startWithConfig({{"devices", {with(nlohmann::json::object())}}},
                                        {"--reply-delay-ms", "300"}));
    const auto askedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.sendDiscovery());
    const auto late = client.receive(10s);
    ASSERT_TRUE(late);
    EXPECT_GE(late->at - askedAt, 295ms);
}

}  // namespace
}  // namespace zelk::test
