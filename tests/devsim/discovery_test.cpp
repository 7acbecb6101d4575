// A raw discovery exchange against the simulator finds exactly the configured devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "protocol/reply_decoder.h"
#include "support/netns_guard.h"
#include "support/raw_sockets.h"
#include "support/simulator_process.h"

namespace zelk::test {
namespace {

using namespace std::chrono_literals;

// Runs one discovery exchange and checks it from both ends. A JSON configuration describes two
// devices, a UDP client sends the request, and the replies are decoded into records that are
// compared with the configured values. The simulator's log is then searched for the request and
// for the second device's reply. The fixture keeps no state; its set-up only checks the
// environment before the test body starts.
class DiscoveryTest : public ::testing::Test {
  protected:
    void SetUp() override { requireNetworkNamespace(); }
};

// The record comes back whatever the decoder's verdict, so check result before trusting the
// fields.
DeviceRecord decode(const ReceivedDatagram& datagram, int& result) {
    DeviceRecord record{};
    result = decodeReply(datagram.bytes, record, nullptr);
    return record;
}

TEST_F(DiscoveryTest, FindsEveryConfiguredDeviceByteForByte) {
    SimulatorProcess sim;
    const nlohmann::json config = {
        {"devices",
         {{{"mac", "02:5A:00:00:10:01"},
           {"ip", "127.1.0.1"},
           {"mask", "255.255.0.0"},
           {"gateway", "127.1.0.254"},
           {"name", "Hall"},
           {"model", 16},
           {"aux_code", 5},
           {"aux_text", "rev B"}},
          {{"mac", "02:5A:00:00:10:02"}, {"name", "Spare"}, {"model", 3}}}}};
    ASSERT_TRUE(sim.startWithConfig(config));

    UdpClient client(ipv4("127.0.0.1"));
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(client.sendDiscovery());
    const auto replies = client.collect(500ms);
    // Fatal, because the checks below index replies[0] and replies[1] and rely on configuration
    // order.
    ASSERT_EQ(replies.size(), 2u);

    int result = -1;
    const DeviceRecord first = decode(replies[0], result);
    EXPECT_EQ(result, ReplyResult::Ok);
    EXPECT_EQ(first.mac, (MacAddress{0x02, 0x5A, 0x00, 0x00, 0x10, 0x01}));
    EXPECT_EQ(first.ip, ipv4("127.1.0.1"));
    EXPECT_EQ(first.mask, ipv4("255.255.0.0"));
    EXPECT_EQ(first.gateway, ipv4("127.1.0.254"));
    EXPECT_STREQ(first.name, "Hall");
    EXPECT_EQ(first.modelCode, 16);
    EXPECT_EQ(first.auxCode, 5);
    EXPECT_STREQ(first.auxText, "rev B");

    const DeviceRecord second = decode(replies[1], result);
    EXPECT_EQ(result, ReplyResult::Ok);
    EXPECT_EQ(second.mac, (MacAddress{0x02, 0x5A, 0x00, 0x00, 0x10, 0x02}));
    // This device was configured without an ip, which decodes as zero.
    EXPECT_EQ(second.ip, 0u);
    EXPECT_STREQ(second.name, "Spare");

    // The log shows the request as received and each reply as sent, byte for byte.
    ASSERT_TRUE(sim.waitForLine("send 127.0.0.1:" + std::to_string(client.localPort()) +
                                    " DiscoveryReply device=02:5A:00:00:10:02",
                                2s));
    // The 14 bytes are 5A454C4B ("ZELK"), 0001, the payload length 0006 and the six FF bytes of
    // the MAC. No wait is needed, since the request precedes the reply whose line was just found.
    EXPECT_TRUE(sim.waitForLine("recv 127.0.0.1:" + std::to_string(client.localPort()) +
                                    " DiscoveryRequest mac=FF:FF:FF:FF:FF:FF devices=2 length=14 "
                                    "bytes=5A454C4B00010006FFFFFFFFFFFF",
                                0ms));
}

}  // namespace
}  // namespace zelk::test
