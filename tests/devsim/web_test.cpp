// The devices' web pages over real TCP: served on the current address only, refused, or
// never answered.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "protocol/reply_decoder.h"
#include "support/netns_guard.h"
#include "support/raw_sockets.h"
#include "support/simulator_process.h"

namespace zelk::test {
namespace {

using namespace std::chrono_literals;

// Checks how a device's web listener follows its address, using real TCP connections to port 80.
// Set-up starts one simulator with four devices: a normal page, one that refuses, one that never
// answers, and one without an address. The tests move a device with a set-address request over
// UDP, wait for the log to report the new listener, and then probe the old and new addresses. That
// wait matters, because the UDP reply alone does not show that the listener is ready.
class WebTest : public ::testing::Test {
  protected:
    void SetUp() override {
        requireNetworkNamespace();
        ASSERT_TRUE(sim.startWithConfig(
            {{"devices",
              {{{"mac", "02:5A:00:00:30:01"}, {"ip", "127.1.0.1"}, {"name", "Hall <1>"}},
               {{"mac", "02:5A:00:00:30:02"}, {"ip", "127.1.0.2"}, {"web", "refuse"}},
               {{"mac", "02:5A:00:00:30:03"}, {"ip", "127.1.0.3"}, {"web", "never-answer"}},
               {{"mac", "02:5A:00:00:30:04"}, {"name", "New"}}}}}));
    }
    // The MAC picks the device, and both exchanges must be answered with Ok. The follow-up is
    // optional so that a test can show what the address change does by itself. A failed ASSERT
    // leaves only this helper; the calling test carries on.
    void assignAndConfirm(const MacAddress& mac, const char* ip, bool followUp) {
        UdpClient client(ipv4("127.0.0.1"));
        ASSERT_TRUE(
            client.sendSetAddress(ipv4(ip), ipv4("255.0.0.0"), ipv4("127.0.0.1"), mac, "qrnv"));
        auto reply = client.receive(10s);
        ASSERT_TRUE(reply);
        ASSERT_EQ(decodeReplyCode(reply->bytes, nullptr), ReplyResult::Ok);
        if (!followUp) return;
        ASSERT_TRUE(client.sendFollowUp(mac, "qrnv"));
        reply = client.receive(10s);
        ASSERT_TRUE(reply);
        ASSERT_EQ(decodeReplyCode(reply->bytes, nullptr), ReplyResult::Ok);
    }

    SimulatorProcess sim;
};

TEST_F(WebTest, PageMovesWithTheAddress) {
    const std::string page = httpGet(ipv4("127.1.0.1"), 80);
    // rfind with position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(page.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << page;
    // The configured name is "Hall <1>"; the page shows each angle bracket as a question mark, so
    // the name cannot form a tag.
    EXPECT_NE(page.find("<h1>Hall ?1?</h1>"), std::string::npos) << page;
    EXPECT_NE(page.find("02:5A:00:00:30:01"), std::string::npos);

    assignAndConfirm({0x02, 0x5A, 0, 0, 0x30, 0x01}, "127.1.0.11", true);
    ASSERT_TRUE(sim.waitForLine("web device=02:5A:00:00:30:01 listening=127.1.0.11:80", 1s));
    EXPECT_NE(httpGet(ipv4("127.1.0.11"), 80).find("IP 127.1.0.11"), std::string::npos);
    EXPECT_EQ(tcpConnect(ipv4("127.1.0.1"), 80, 1s), ConnectOutcome::Refused);
}

TEST_F(WebTest, DeviceWithoutAddressServesOnceItHasOne) {
    // Establishes that nothing listens there beforehand, so the later connection must come from
    // the newly addressed device.
    EXPECT_EQ(tcpConnect(ipv4("127.1.0.14"), 80, 1s), ConnectOutcome::Refused);
    // No follow-up is sent: the set-address request alone is enough to start the page.
    assignAndConfirm({0x02, 0x5A, 0, 0, 0x30, 0x04}, "127.1.0.14", false);
    ASSERT_TRUE(sim.waitForLine("web device=02:5A:00:00:30:04 listening=127.1.0.14:80", 1s));
    EXPECT_EQ(tcpConnect(ipv4("127.1.0.14"), 80, 1s), ConnectOutcome::Connected);
}

TEST_F(WebTest, RefusingAndNeverAnsweringDevices) {
    EXPECT_EQ(tcpConnect(ipv4("127.1.0.2"), 80, 1s), ConnectOutcome::Refused);
    // Neither accepted nor refused: the connection attempt is still under way after a second,
    // and stays so for a second attempt too.
    EXPECT_EQ(tcpConnect(ipv4("127.1.0.3"), 80, 1s), ConnectOutcome::InProgress);
    // A repeat shows that the first attempt did not change how the address behaves.
    EXPECT_EQ(tcpConnect(ipv4("127.1.0.3"), 80, 200ms), ConnectOutcome::InProgress);
    // The never-answer device moves like any other; its old address then refuses.
    assignAndConfirm({0x02, 0x5A, 0, 0, 0x30, 0x03}, "127.1.0.13", true);
    ASSERT_TRUE(sim.waitForLine("web device=02:5A:00:00:30:03 never-answer=127.1.0.13:80", 1s));
    EXPECT_EQ(tcpConnect(ipv4("127.1.0.13"), 80, 500ms), ConnectOutcome::InProgress);
    // Refused instead of InProgress proves that the silent listener has really left the old
    // address.
    EXPECT_EQ(tcpConnect(ipv4("127.1.0.3"), 80, 1s), ConnectOutcome::Refused);
}

}  // namespace
}  // namespace zelk::test
