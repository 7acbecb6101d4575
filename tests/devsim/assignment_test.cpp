// Address assignments over real sockets: each configured answer, password checks in the
// log without the password, and the new address reported by discovery afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "protocol/reply_decoder.h"
#include "support/netns_guard.h"
#include "support/raw_sockets.h"
#include "support/simulator_process.h"

namespace zelk::test {
namespace {

using namespace std::chrono_literals;

// The devices in kDevices differ only in the last MAC byte, so that byte alone picks one: mac(8)
// is 02:5A:00:00:20:08.
MacAddress mac(std::uint8_t last) {
    return {0x02, 0x5A, 0x00, 0x00, 0x20, last};
}

// Only the first device starts with an address, and that decides when an accepted change takes
// effect: device 1 waits for its follow-up, device 8 changes at once. Devices without a "password"
// key match "qrnv", which is why the tests send that password to them.
const nlohmann::json kDevices = {
    {"devices",
     {{{"mac", "02:5A:00:00:20:01"}, {"ip", "127.1.0.1"}, {"mask", "255.0.0.0"}},
      {{"mac", "02:5A:00:00:20:02"}, {"password", "tern-42"}, {"refuse_message", "Wrong password"}},
      {{"mac", "02:5A:00:00:20:03"}, {"password", "tern-42"}},
      {{"mac", "02:5A:00:00:20:04"}, {"set_address", "silent"}},
      {{"mac", "02:5A:00:00:20:05"}, {"set_address", "bad-status"}},
      {{"mac", "02:5A:00:00:20:06"}, {"set_address", "no-status"}},
      {{"mac", "02:5A:00:00:20:07"}, {"set_address", "refuse"}, {"expect_password", "tern-42"}},
      {{"mac", "02:5A:00:00:20:08"}, {"set_address_delay_ms", 400}}}}};

class AssignmentTest : public ::testing::Test {
  protected:
    // Runs again for each test, so an address changed in one test is not seen by the next. A
    // failed ASSERT here keeps the test body from running.
    void SetUp() override {
        requireNetworkNamespace();
        ASSERT_TRUE(sim.startWithConfig(kDevices));
        ASSERT_TRUE(client.ok());
    }
    // The decoded answer to one SetAddressRequest, or NoReply when none came.
    int assign(std::uint8_t last, const char* password, char* message) {
        // This has to be EXPECT: the ASSERT macros return without a value and do not compile in a
        // function that returns int.
        EXPECT_TRUE(client.sendSetAddress(ipv4("127.1.0.50"), ipv4("255.0.0.0"), ipv4("127.0.0.1"),
                                          mac(last), password));
        // Once the simulator has caught up, an answer without delay is already queued here.
        sim.deviceStates();
        const auto reply = client.receive(1s);
        // Without a datagram the decoder is not called, so the message buffer keeps what the
        // caller put there. The silent device's case relies on that.
        return reply ? decodeReplyCode(reply->bytes, message) : ReplyResult::NoReply;
    }

    SimulatorProcess sim;
    UdpClient client{ipv4("127.0.0.1")};
};

TEST_F(AssignmentTest, EachDeviceAnswersAsConfigured) {
    struct Case {
        // Serves both as the last MAC byte and as a digit of the expected log line, where it is
        // appended to "...:20:0". It therefore has to stay between 1 and 9.
        std::uint8_t device;
        const char* password;
        int result;
        const char* message;  // what the buffer holds afterwards
        const char* logged;
    };
    // Device 2 shows that the buffer is written only when a refusal brings a message: device 3
    // refuses without one and leaves it alone. Device 7 refuses whatever it is sent, so its two
    // cases show that password-match and password-expected are judged separately: "tern-42" is the
    // expected password but not the device's own, "qrnv" the reverse.
    const Case cases[] = {
        {2, "qrnv", ReplyResult::Refused, "Wrong password", "password-match=no answer=refuse"},
        {2, "tern-42", ReplyResult::Ok, "untouched", "password-match=yes answer=accept"},
        {3, "qrnv", ReplyResult::Refused, "untouched", "password-match=no answer=refuse"},
        {4, "qrnv", ReplyResult::NoReply, "untouched", "password-match=yes answer=silent"},
        {5, "qrnv", ReplyResult::BadReply, "untouched", "password-match=yes answer=bad-status"},
        {6, "qrnv", ReplyResult::BadReply, "untouched", "password-match=yes answer=no-status"},
        {7, "tern-42", ReplyResult::Refused, "untouched",
         "password-match=no password-expected=yes answer=refuse"},
        {7, "qrnv", ReplyResult::Refused, "untouched",
         "password-match=yes password-expected=no answer=refuse"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "device " << int{c.device} << " password " << c.password);
        // Taken before the request goes out, so that the wait below can start at this case's own
        // lines. Devices 2, 3 and 7 do not all appear once: 2 and 7 have two cases each.
        const std::size_t mark = sim.lineCount();
        // Set afresh for each case. If the text is still "untouched" afterwards, the decoder wrote
        // no message.
        char message[kMessageBufferSize] = "untouched";
        EXPECT_EQ(assign(c.device, c.password, message), c.result);
        EXPECT_STREQ(message, c.message);
        const std::string expected = "SetAddressRequest mac=02:5A:00:00:20:0" +
                                     std::to_string(c.device) +
                                     " ip=127.1.0.50 mask=255.0.0.0 gw=127.0.0.1 password-length=" +
                                     std::to_string(std::strlen(c.password)) + " " + c.logged;
        EXPECT_TRUE(sim.waitForLine(expected, 1s, mark)) << expected;
    }
    // No password, nor its bytes in hex, anywhere in the log.
    for (const std::string& line : sim.logLines()) {
        // The search runs after all cases, so it covers matching and refused passwords alike.
        for (const char* secret : {"qrnv", "tern-42", "71726E76", "7465726E2D3432"}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

TEST_F(AssignmentTest, AcceptedChangeIsReportedByDiscovery) {
    char message[kMessageBufferSize] = "";
    // An accepted answer alone does not move this device, but without it there would be no change
    // for the follow-up to apply, so the test stops here on any other result.
    ASSERT_EQ(assign(1, "qrnv", message), ReplyResult::Ok);
    // The device had an address: the change waits for the follow-up.
    ASSERT_TRUE(client.sendFollowUp(mac(1), "qrnv"));
    // Unlike assign(), nothing here lets the simulator catch up first, so the limit is generous.
    const auto followUp = client.receive(10s);
    ASSERT_TRUE(followUp);
    EXPECT_EQ(decodeReplyCode(followUp->bytes, message), ReplyResult::Ok);
    // Discovery is sent only after the change shows in the log, so that its replies are asked for
    // after the move.
    ASSERT_TRUE(
        sim.waitForLine("address device=02:5A:00:00:20:01 old=127.1.0.1 ip=127.1.0.50", 1s));

    ASSERT_TRUE(client.sendDiscovery());
    bool seen = false;
    // The discovery is not aimed at one device, so other devices' replies may be among those
    // collected; the MAC check skips them.
    for (const ReceivedDatagram& reply : client.collect(300ms)) {
        DeviceRecord record{};
        decodeReply(reply.bytes, record, nullptr);
        if (record.mac != mac(1)) continue;
        seen = true;
        EXPECT_EQ(record.ip, ipv4("127.1.0.50"));
        EXPECT_EQ(record.gateway, ipv4("127.0.0.1"));
    }
    // The checks in the loop do not run when device 1 sends nothing. Without this flag the test
    // would then pass.
    EXPECT_TRUE(seen);
    // The simulator's own view has to agree with what discovery reported, and the device's web
    // page has to be serving at the new address.
    EXPECT_EQ(sim.deviceState("02:5A:00:00:20:01"),
              "state mac=02:5A:00:00:20:01 ip=127.1.0.50 mask=255.0.0.0 gw=127.0.0.1 web=serving");
}

TEST_F(AssignmentTest, LateReplyArrivesAfterItsDelay) {
    // Sent directly and not through assign(), which waits once for a reply; this test needs two
    // waits with the clock read between them.
    ASSERT_TRUE(client.sendSetAddress(ipv4("127.1.0.9"), ipv4("255.0.0.0"), ipv4("127.0.0.1"),
                                      mac(8), "qrnv"));
    const auto sentAt = std::chrono::steady_clock::now();
    // Half of the configured 400 ms, which leaves room for a slow machine without reaching the
    // delay.
    EXPECT_FALSE(client.receive(200ms)) << "the reply came before its delay";
    const auto reply = client.receive(10s);
    ASSERT_TRUE(reply);
    // The bound is 10 ms under the configured 400 because sentAt is read after the send has
    // returned, when the delay may already be running.
    EXPECT_GE(reply->at - sentAt, 390ms);
    EXPECT_EQ(decodeReplyCode(reply->bytes, nullptr), ReplyResult::Ok);
    // A device without an address took the change at once, before its reply went out.
    EXPECT_TRUE(sim.waitForLine("address device=02:5A:00:00:20:08 old=0.0.0.0 ip=127.1.0.9", 0ms));
}

}  // namespace
}  // namespace zelk::test
