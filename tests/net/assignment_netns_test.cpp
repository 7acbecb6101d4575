// Address assignments against simulated devices, with the worker's socket.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include "engine_netns_fixture.h"
#include "net/device_password.h"
#include "protocol/reply_decoder.h"
#include "support/raw_sockets.h"

namespace zelk::test {
namespace {

// The request for device 02:5A:00:00:00:01 to take 127.1.0.9/255.0.0.0 via 127.0.0.1, as
// the simulator logs it (password bytes as "**" each).
const std::string kRequestHead = "5A454C4B0003";
const std::string kRequestFields = "7F010009FF0000007F000001025A00000001";

// Starts a simulated device and the worker, then assigns the same new address to device 1. Log
// checks look only at lines written after the worker's first pass.
class AssignmentOverSockets : public EngineOverSockets {
  protected:
    void TearDown() override {
        // The password source is global, so a test that installs one must not leave it to the
        // next.
        setDefaultPasswordSource(nullptr);
        EngineOverSockets::TearDown();
    }

    ::testing::AssertionResult startDevice(json config) {
        return startWith({{"devices", {config}}});
    }
    ::testing::AssertionResult startWith(const json& fullConfig) {
        // The simulator comes up first so that the worker's search finds its devices. The log
        // position is taken last, which keeps the traffic of that search out of what lines()
        // returns.
        auto started = m_sim.startWithConfig(fullConfig);
        if (!started) return started;
        startWorker();
        m_from = m_sim.lineCount();
        return ::testing::AssertionSuccess();
    }
    // All calls of a test share m_message, so a text left by one refusal is still there at the
    // next call unless the test resets it.
    int assign(const char* password, std::uint8_t followUp) {
        return assignAddress(m_settings, password, m_message, followUp);
    }
    std::vector<std::string> lines(std::string_view what) {
        return loggedLines(m_sim, what, m_from);
    }

    const AddressSettings m_settings{netIp("127.1.0.9"), netIp("255.0.0.0"), netIp("127.0.0.1"),
                                     testMac(1)};
    char m_message[kMessageBufferSize] = "untouched";
    std::size_t m_from = 0;
};

TEST_F(AssignmentOverSockets, PasswordsOnTheWire) {
    struct Case {
        const char* given;
        std::string devicePassword;
        std::string bytes;  // as logged
    };
    // The four hex digits after the head are the payload length: 18 bytes of fields, one length
    // byte and the password. For "qrnv" that is 23, or 0017 hex, and with the 8 header bytes the
    // datagram has 31. Seven password characters give 26, or 001A, and 34.
    const Case cases[] = {
        {nullptr, "qrnv",
         "length=31 bytes=" + kRequestHead + "0017" + kRequestFields + "04********"},
        {"", "", "length=27 bytes=" + kRequestHead + "0013" + kRequestFields + "00"},
        {"tern-42", "tern-42",
         "length=34 bytes=" + kRequestHead + "001A" + kRequestFields + "07**************"},
    };
    for (const Case& c : cases) {
        // Ends with its loop pass, so only the current case's device is there to answer.
        SimulatorProcess sim;
        json config = device(1, "127.1.0.1", "pw");
        config["password"] = c.devicePassword;
        config["expect_password"] = c.devicePassword;
        // Flag 0 sends no follow-up, so the device is told to apply the change on the address
        // request itself.
        config["apply_on"] = "set-address";
        ASSERT_TRUE(sim.startWithConfig({{"devices", {config}}}));
        // The worker is started once and kept for all cases; only the simulator behind it changes.
        if (!g_workerThread.joinable()) startWorker();
        const std::size_t from = sim.lineCount();
        EXPECT_EQ(assign(c.given, 0), ReplyResult::Ok);
        const auto requests = loggedLines(sim, "SetAddressRequest", from);
        ASSERT_EQ(requests.size(), 1u);
        // Two separate checks: the device recognised the password, and the datagram had the
        // expected bytes around the masked password.
        EXPECT_NE(requests[0].find("password-expected=yes"), std::string::npos) << requests[0];
        EXPECT_NE(requests[0].find(c.bytes), std::string::npos) << requests[0];
    }
}

TEST_F(AssignmentOverSockets, TheFollowUpGoesOnlyWithFlagOneAndCarriesTheSamePassword) {
    json config = device(1, "127.1.0.1", "has an address");
    config["password"] = "tern-42";
    ASSERT_TRUE(startDevice(config));
    // These flags go first, while the log must hold no follow-up at all; the single line found
    // after flag 1 then belongs to that call.
    for (const std::uint8_t flag : {0, 2}) {
        EXPECT_EQ(assign("tern-42", flag), ReplyResult::Ok);
        EXPECT_TRUE(lines("FollowUpRequest").empty()) << "flag " << int(flag);
    }
    EXPECT_EQ(assign("tern-42", 1), ReplyResult::Ok);
    const auto followUps = lines("FollowUpRequest");
    ASSERT_EQ(followUps.size(), 1u);
    EXPECT_NE(followUps[0].find("password-length=7 password-match=yes"), std::string::npos);
    EXPECT_NE(followUps[0].find("change=applied"), std::string::npos);
    // A missing device state becomes an empty string, so it shows up as a failed search for the
    // address and not as an exception.
    EXPECT_NE(m_sim.deviceState("02:5A:00:00:00:01").value_or("").find("ip=127.1.0.9"),
              std::string::npos);
}

TEST_F(AssignmentOverSockets, TheDefaultPasswordSettingIsUsedWhenNoneIsGiven) {
    json config = device(1, "127.1.0.1", "custom default");
    config["password"] = "site-default";
    ASSERT_TRUE(startDevice(config));
    // The worker keeps running between the two calls, so the change from Refused to Ok shows that
    // the default password is looked up for each assignment and not fixed when the worker starts.
    EXPECT_EQ(assign(nullptr, 0), ReplyResult::Refused);  // the built-in "qrnv"
    setDefaultPasswordSource([] { return std::string("site-default"); });
    EXPECT_EQ(assign(nullptr, 0), ReplyResult::Ok);
}

TEST_F(AssignmentOverSockets, RefusalsWithAndWithoutAMessage) {
    json config = device(1, "127.1.0.1", "locked");
    config["password"] = "tern-42";
    config["refuse_message"] = "Wrong password";
    ASSERT_TRUE(startDevice(config));
    // Flag 1 with the wrong default password: the follow-up would be sent if the refusal were
    // overlooked.
    EXPECT_EQ(assign(nullptr, 1), ReplyResult::Refused);
    EXPECT_STREQ(m_message, "Wrong password");
    EXPECT_TRUE(lines("FollowUpRequest").empty());  // a refusal ends the transaction

    SimulatorProcess quiet;
    // Both simulators play a device with the same MAC, so the first must be gone before the
    // request is sent, or its refusal with a message could be the one taken.
    m_sim.stop();
    config.erase("refuse_message");
    ASSERT_TRUE(quiet.startWithConfig({{"devices", {config}}}));
    // The first refusal overwrote the buffer; the marker has to be put back before it can prove
    // anything about the second.
    std::strcpy(m_message, "untouched");
    EXPECT_EQ(assign(nullptr, 0), ReplyResult::Refused);
    EXPECT_STREQ(m_message, "untouched");
}

TEST_F(AssignmentOverSockets, NoReplyAndBadReplies) {
    struct Case {
        const char* setAddress;
        const char* followUp;
        int result;
    };
    // The first two columns are the device's behaviour for the address request and for the
    // follow-up. The follow-up's outcome decides once the first request is accepted, so "accept"
    // with "silent" ends as NoReply and "accept" with "refuse" as Refused.
    const Case cases[] = {
        {"silent", "accept", ReplyResult::NoReply},
        {"accept", "silent", ReplyResult::NoReply},  // an unanswered follow-up
        {"bad-status", "accept", ReplyResult::BadReply},
        {"no-status", "accept", ReplyResult::BadReply},
        {"accept", "refuse", ReplyResult::Refused},
    };
    // Started before any simulator exists, so its search lists nothing. That does not matter here:
    // the assignment names the device by MAC and needs no list entry.
    startWorker();
    for (const Case& c : cases) {
        SimulatorProcess sim;
        json config = device(1, "127.1.0.1", "odd");
        config["set_address"] = c.setAddress;
        config["follow_up"] = c.followUp;
        ASSERT_TRUE(sim.startWithConfig({{"devices", {config}}}));
        const std::size_t from = sim.lineCount();
        EXPECT_EQ(assign(nullptr, 1), c.result) << c.setAddress << "/" << c.followUp;
        EXPECT_EQ(loggedLines(sim, "SetAddressRequest", from).size(), 1u);  // never resent
    }
}

// The worker's socket port, and a wait until something is queued on it.
std::uint16_t workerPort() {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(g_discoverySocket, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
}
bool waitUntilQueued(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int queued = 0;
    // FIONREAD tells the size of the next datagram without reading it, so the queue is left as it
    // was for the assignment to deal with. If the call fails or the limit passes while nothing is
    // queued, the result is false.
    while (ioctl(g_discoverySocket, FIONREAD, &queued) == 0 && queued == 0) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return queued > 0;
}

TEST_F(AssignmentOverSockets, QueuedRepliesAreNotTakenAsTheAnswer) {
    json locked = device(1, "127.1.0.1", "locked");
    locked["password"] = "tern-42";
    locked["refuse_message"] = "Wrong password";
    json late = device(2, "127.1.0.2", "late");
    late["reply_delay_ms"] = 600;  // after the pass's quiet period: left queued
    ASSERT_TRUE(startWith({{"devices", {locked, late}}}));
    // Waits until the late device has logged its reply, which comes 600 ms after the request and
    // so after the search has ended.
    ASSERT_TRUE(m_sim.waitForLine("DiscoveryReply device=02:5A:00:00:00:02", 10s));
    // A late acceptance of an earlier attempt waits on the socket beside the late reply.
    UdpClient stale(netIp("127.0.0.1"));
    // This datagram has the right type, the device's MAC and an accepting status, so only the time
    // of its arrival tells it from a real answer. If it were taken, the call below would return Ok
    // and send a follow-up.
    ASSERT_TRUE(
        stale.sendTo(ReplyWriter(MessageType::SetAddressReply).mac(testMac(1)).status(0).bytes(),
                     netIp("127.0.0.1"), workerPort()));
    ASSERT_TRUE(waitUntilQueued(10s));

    // The device's refusal decides: the window asks for the password.
    EXPECT_EQ(assign(nullptr, 1), ReplyResult::Refused);
    EXPECT_STREQ(m_message, "Wrong password");
    EXPECT_TRUE(lines("FollowUpRequest").empty());
    // The retry with the typed password is judged by its own answer, and followed up.
    EXPECT_EQ(assign("tern-42", 1), ReplyResult::Ok);
    EXPECT_EQ(lines("FollowUpRequest").size(), 1u);
    EXPECT_EQ(getDeviceCount(), 1);  // the late discovery reply was read off, not stored
}

// A host sending junk every 0.5 s neither answers the request nor extends its wait.
TEST_F(AssignmentOverSockets, JunkDuringTheWaitNeitherAnswersNorExtendsIt) {
    EngineTimings timings = engineTimings();
    // Sets the wait explicitly, because the 9 s delay below must fit inside it and the limits at
    // the end are measured against it.
    timings.replyWait = 10s;
    setEngineTimings(timings);
    json slow = device(1, "127.1.0.1", "slow");
    // The answer comes 1 s before the wait ends, after about 18 junk datagrams. It is still taken,
    // so the junk neither used up the wait nor counted as an answer.
    slow["set_address_delay_ms"] = 9000;
    slow["apply_on"] = "set-address";
    json silent = device(2, "127.1.0.2", "silent");
    silent["set_address"] = "silent";
    ASSERT_TRUE(
        startWith({{"chatter", "junk"}, {"chatter_every_ms", 500}, {"devices", {slow, silent}}}));

    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(assign(nullptr, 0), ReplyResult::Ok);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 9s);
    // About 18 are due in 9 s; asking for only 10 leaves room for a slow machine while still
    // proving that junk kept arriving.
    EXPECT_GE(m_sim.linesContaining("chatter", m_from).size(), 10u);

    // The second device never answers, so this call can end only through its deadline.
    const AddressSettings toSilent{netIp("127.1.0.9"), netIp("255.0.0.0"), netIp("127.0.0.1"),
                                   testMac(2)};
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(assignAddress(toSilent, nullptr, m_message, 0), ReplyResult::NoReply);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 10s);
    // Junk keeps coming every 0.5 s, so a wait that started anew with each datagram would not end.
    // The 2 s above the deadline only allow for scheduling delays.
    EXPECT_LT(took, 12s);
}

}  // namespace
}  // namespace zelk::test
