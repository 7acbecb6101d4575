// The simulator as a process: a clean stop, clear failures, scale, and the adapter it joins.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "protocol/reply_decoder.h"
#include "support/netns_guard.h"
#include "support/raw_sockets.h"
#include "support/simulator_process.h"

namespace zelk::test {
namespace {

using namespace std::chrono_literals;

// Treats the simulator as a child process: starts it with arguments or a configuration, then
// judges it by its exit status, its start-up message, its log and the datagrams it sends. The
// tests share only the environment check in the fixture, and each starts its own process. Some use
// the log or the state dump as a synchronisation point, so that a later check for silence means
// the simulator had its chance to answer. Others load it with many devices or with broken input
// and then confirm that discovery still works.
class ProcessTest : public ::testing::Test {
  protected:
    void SetUp() override { requireNetworkNamespace(); }
};

TEST_F(ProcessTest, StopsCleanlyOnSigterm) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--devices", "2"}));
    const int status = sim.stop();
    // WIFEXITED has to be checked first: if the signal itself had killed the process, WEXITSTATUS
    // would carry no meaning.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const auto lines = sim.logLines();
    ASSERT_FALSE(lines.empty());
    // Signal 15 is SIGTERM. Being the last line, it also shows that nothing was logged after the
    // stop began.
    EXPECT_EQ(lines.back(), "stopping signal=15");
}

TEST_F(ProcessTest, BadConfigurationFailsTheStartWithItsReason) {
    const nlohmann::json one = {{"mac", "02:5A:00:00:00:01"}, {"ip", "127.1.0.1"}};
    // Differs from one in its MAC only, so the pair gets past the duplicate MAC check and fails
    // when the second device tries to listen on the same address and port.
    nlohmann::json sameIp = one;
    sameIp["mac"] = "02:5A:00:00:00:02";
    const std::vector<std::pair<nlohmann::json, std::string>> cases = {
        {{{"devices", {{{"mac", "02:5A"}}}}}, "\"mac\": expected a MAC address"},
        {{{"devices", {one, one}}}, "two devices have the MAC 02:5A:00:00:00:01"},
        {{{"devices", {one, sameIp}}}, "cannot listen on 127.1.0.1:80"},
        {{{"devices", {one}}, {"interface_addresses", {"10.9.9.9"}}},
         "cannot join 224.0.5.128 on 10.9.9.9"},
    };
    for (const auto& [config, reason] : cases) {
        SimulatorProcess sim;
        const auto started = sim.startWithConfig(config);
        EXPECT_FALSE(started) << config.dump();
        EXPECT_NE(std::string(started.message()).find(reason), std::string::npos)
            << started.message();
        // Shows that the start failed because the process ended, not because waiting for it timed
        // out.
        EXPECT_NE(std::string(started.message()).find("exited before it was ready"),
                  std::string::npos);
    }
}

TEST_F(ProcessTest, DemoDevicesLoad) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--config", ZELK_DEMO_DEVICES}));
    UdpClient client(ipv4("127.0.0.1"));
    ASSERT_TRUE(client.sendDiscovery());
    EXPECT_EQ(client.collect(300ms).size(), 6u);
    // The locked device takes only its own password, and says why it refuses.
    ASSERT_TRUE(client.sendSetAddress(ipv4("127.1.0.55"), ipv4("255.0.0.0"), ipv4("127.0.0.1"),
                                      {0x02, 0x5A, 0, 0, 0, 5}, "qrnv"));
    // Filled by the refusal below with the device's reason. The later success is judged by its
    // code alone, so the buffer is not read again.
    char message[kMessageBufferSize] = "";
    auto reply = client.receive(10s);
    ASSERT_TRUE(reply);
    EXPECT_EQ(decodeReplyCode(reply->bytes, message), ReplyResult::Refused);
    EXPECT_STREQ(message, "Wrong password");
    ASSERT_TRUE(client.sendSetAddress(ipv4("127.1.0.55"), ipv4("255.0.0.0"), ipv4("127.0.0.1"),
                                      {0x02, 0x5A, 0, 0, 0, 5}, "tern-42"));
    reply = client.receive(10s);
    ASSERT_TRUE(reply);
    EXPECT_EQ(decodeReplyCode(reply->bytes, message), ReplyResult::Ok);
}

TEST_F(ProcessTest, SurvivesMalformedDatagrams) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--devices", "1"}));
    UdpClient client(ipv4("127.0.0.1"));
    // In turn: an empty datagram; the magic with no header after it; a header claiming 0xFFFF
    // payload bytes with none following; a correct length of 7 whose payload is a six-byte MAC and
    // one stray 0xFF; and a large block without the magic, still under the UDP size limit.
    const std::vector<std::vector<std::uint8_t>> junk = {
        {},
        {'Z', 'E', 'L', 'K'},
        {'Z', 'E', 'L', 'K', 0, 3, 0xFF, 0xFF},
        {'Z', 'E', 'L', 'K', 0, 5, 0, 7, 2, 0x5A, 0, 0, 0, 1, 0xFF},
        std::vector<std::uint8_t>(60000, 0xAB),
    };
    for (int round = 0; round < 20; ++round) {
        for (const auto& datagram : junk) ASSERT_TRUE(client.send(datagram));
    }
    // The state dump comes only after every datagram received before it is logged.
    EXPECT_EQ(sim.deviceStates().size(), 1u);
    // Five datagrams in 20 rounds make 100, so none was lost or passed as valid. The state dump
    // above has to come first, or lines could still be missing.
    EXPECT_EQ(sim.linesContaining("malformed").size(), 100u);
    // Malformed input must be dropped silently, not answered with an error.
    EXPECT_FALSE(client.receive(200ms));
    // Still answering.
    ASSERT_TRUE(client.sendDiscovery());
    EXPECT_EQ(client.collect(300ms).size(), 1u);
}

TEST_F(ProcessTest, TenThousandDevicesAnswerOneBurstWhole) {
    SimulatorProcess sim;
    // Starting this many devices takes time, hence the 60 s limit. The last 100 get no address,
    // which leaves devices 1 to 9900 with one.
    ASSERT_TRUE(sim.start({"--devices", "10000", "--unaddressed", "100"}, 60s));
    UdpClient client(ipv4("127.0.0.1"));
    ASSERT_TRUE(client.sendDiscovery());
    const auto replies = client.collect(1s);
    ASSERT_EQ(replies.size(), 10000u);
    // The set drops duplicates, so its size shows that 10000 different devices answered, not some
    // of them twice.
    std::set<MacAddress> macs;
    for (const ReceivedDatagram& reply : replies) {
        DeviceRecord record{};
        ASSERT_EQ(decodeReply(reply.bytes, record, nullptr), ReplyResult::Ok);
        macs.insert(record.mac);
    }
    EXPECT_EQ(macs.size(), 10000u);
    // Every device with an address has its own page.
    EXPECT_EQ(tcpConnect(ipv4("127.1.38.172"), 80, 1s), ConnectOutcome::Connected);  // device 9900
    EXPECT_EQ(tcpConnect(ipv4("127.1.38.173"), 80, 1s), ConnectOutcome::Refused);    // 9901: none
}

TEST_F(ProcessTest, BurstWindowSpreadsTheReplies) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--devices", "200", "--burst-ms", "400"}));
    UdpClient client(ipv4("127.0.0.1"));
    ASSERT_TRUE(client.sendDiscovery());
    const auto replies = client.collect(1s);
    ASSERT_EQ(replies.size(), 200u);
    // 400 ms over 200 devices is a 2 ms step, which puts the last reply 199 * 2 = 398 ms after the
    // first. The lower bound allows for a first reply that arrives late.
    EXPECT_GE(replies.back().at - replies.front().at, 300ms);  // 398 ms as scheduled
}

// Joined on an adapter's address only, the devices hear requests sent through that
// adapter and not those sent over loopback.
TEST_F(ProcessTest, AnswersOnTheInterfaceItJoined) {
    const char* adapters = std::getenv("ZELK_NETNS_ADAPTERS");
    // The null check comes first because atoi must not be given a null pointer.
    ASSERT_TRUE(adapters && std::atoi(adapters) >= 1) << "register this test with ADAPTERS 1";
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start({"--devices", "2", "--interface-address", "10.200.0.1"}));
    UdpClient onAdapter(ipv4("10.200.0.1"));
    // Selects the adapter that the multicast request leaves through, which is the one the
    // simulator joined on.
    ASSERT_TRUE(onAdapter.setMulticastInterface(ipv4("10.200.0.1")));
    ASSERT_TRUE(onAdapter.sendDiscovery());
    EXPECT_EQ(onAdapter.collect(300ms).size(), 2u);

    UdpClient onLoopback(ipv4("127.0.0.1"));
    ASSERT_TRUE(onLoopback.sendDiscovery());
    sim.deviceStates();  // whatever it would have answered is sent by now
    EXPECT_FALSE(onLoopback.receive(300ms));
}

}  // namespace
}  // namespace zelk::test
