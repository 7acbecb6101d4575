/*
 * Runs assignAddress against a scripted socket layer on simulated time and checks the bytes it
 * sends, its result and the time it takes. The fixture installs a fake and publishes one of its
 * sockets as g_discoverySocket; tests script replies in the fake's send hook. An exchange reads
 * off queued datagrams, sends the request, waits up to 10 s for an answer and holds that answer
 * for a confirm wait, in which a contradicting one makes a conflict. With flag 1, an acceptance
 * leads to a second exchange, the follow-up. Tests with several runs install a fresh fake and
 * publish its socket each time.
 */
#include "net/address_assignment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "engine_test_support.h"
#include "fake_socket_api.h"
#include "net/device_password.h"
#include "net/discovery_worker.h"
#include "net/engine_timings.h"
#include "protocol/reply_decoder.h"

namespace zelk::test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// The same values stand as raw bytes in setAddressRequest, and the MAC also in followUpRequest, so
// a change here has to be made there too.
const AddressSettings kSettings{netIp("192.168.1.10"),
                                netIp("255.255.255.0"),
                                netIp("192.168.1.1"),
                                {0x02, 0x00, 0x00, 0x01, 0x02, 0x03}};

// Eight bytes precede the payload: the magic, the type with its high byte fixed at 0, and the
// payload length with the high byte first. A payload of 274 bytes ends the header in 0x01, 0x12.
// The type's low byte lands at index 5, which is where the send hooks look to tell the two
// requests apart.
Bytes header(std::uint8_t type, std::size_t payload) {
    return {'Z',
            'E',
            'L',
            'K',
            0x00,
            type,
            static_cast<std::uint8_t>(payload >> 8),
            static_cast<std::uint8_t>(payload & 0xFF)};
}

// Builds the expected request from literal bytes rather than with the engine's encoder, so a
// change of the wire format shows up as a mismatch. The payload is 18 bytes of addresses and MAC,
// one length byte and the password: "qrnv" gives 8 + 19 + 4 = 31 bytes in all. The password must
// be at most 255 bytes here, or the length byte would wrap.
Bytes setAddressRequest(const std::string& password) {
    Bytes bytes = header(3, 19 + password.size());
    const Bytes fields = {0xC0, 0xA8, 0x01, 0x0A, 0xFF, 0xFF, 0xFF, 0x00, 0xC0,
                          0xA8, 0x01, 0x01, 0x02, 0x00, 0x00, 0x01, 0x02, 0x03};
    bytes.insert(bytes.end(), fields.begin(), fields.end());
    bytes.push_back(static_cast<std::uint8_t>(password.size()));
    bytes.insert(bytes.end(), password.begin(), password.end());
    return bytes;
}

// The follow-up names the device by MAC alone and repeats the password, so its payload is 6 + 1
// bytes plus the password: 8 + 7 + 4 = 19 bytes for "qrnv".
Bytes followUpRequest(const std::string& password) {
    Bytes bytes = header(5, 7 + password.size());
    const Bytes mac = {0x02, 0x00, 0x00, 0x01, 0x02, 0x03};
    bytes.insert(bytes.end(), mac.begin(), mac.end());
    bytes.push_back(static_cast<std::uint8_t>(password.size()));
    bytes.insert(bytes.end(), password.begin(), password.end());
    return bytes;
}

// Gives each test its own fake network with the clock at zero and one open datagram socket, and
// puts the global socket and password source back afterwards.
class AddressAssignmentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::lock_guard lock(g_deviceLock);
        // The fake is already installed when this runs, because members are constructed before
        // SetUp. The socket variable is shared with the engine, so it is written under the device
        // lock.
        g_discoverySocket = m_net.openSocket(SOCK_DGRAM);
    }
    void TearDown() override {
        std::lock_guard lock(g_deviceLock);
        g_discoverySocket = -1;
        setDefaultPasswordSource(nullptr);
    }

    // Each send is answered by the next scripted reply, 50 ms later.
    void answerWith(std::vector<Bytes> replies) {
        // Replies are handed out by order of sending, not by request type, and once they run out a
        // send gets no answer. The position in the script is not rewound here, so a second call in
        // one test would start part-way into its new list.
        m_replies = std::move(replies);
        m_net.onSend([this](const FakeSocketApi::Sent&) {
            if (m_answered < m_replies.size()) m_net.deliverIn(50ms, m_replies[m_answered++]);
        });
    }
    std::vector<Bytes> sentBytes() const {
        std::vector<Bytes> bytes;
        for (const auto& sent : m_net.sent()) bytes.push_back(sent.bytes);
        return bytes;
    }

    FakeSocketApi m_net;
    // Declared after m_net so that it is destroyed first; the installed reference then never
    // outlives the fake it points to.
    ScopedSocketApi m_installed{m_net};
    std::vector<Bytes> m_replies;
    std::size_t m_answered = 0;
    // The initial text is a marker: a test that still finds it afterwards knows that no message
    // was written.
    char m_message[kMessageBufferSize] = "untouched";
};

const Bytes kAccepted = statusReply(MessageType::SetAddressReply, 0);
const Bytes kFollowUpAccepted = statusReply(MessageType::FollowUpReply, 0);

// Each case runs both exchanges and compares whole requests, so the length fields are checked
// along with the password. The 300-character password is cut to 255 in both requests, which gives
// 8 + 19 + 255 = 282 and 8 + 7 + 255 = 270 bytes.
TEST_F(AddressAssignmentTest, PasswordsGoOnTheWireByteForByte) {
    struct Case {
        const char* given;
        std::string sent;
        std::size_t requestSize, followUpSize;
    };
    const std::string longPassword(300, 'p');
    const Case cases[] = {
        {nullptr, "qrnv", 31, 19},  // the default device password
        {"", "", 27, 15},           // given empty: sent empty, the default is not used
        {"s3cret!", "s3cret!", 34, 22},
        {longPassword.c_str(), std::string(255, 'p'), 282, 270},  // what the length byte carries
    };
    for (const Case& c : cases) {
        FakeSocketApi net;
        ScopedSocketApi installed(net);
        {
            std::lock_guard lock(g_deviceLock);
            // The socket published by SetUp belongs to the fixture's fake, so each new fake needs
            // its own socket put in place before the call.
            g_discoverySocket = net.openSocket(SOCK_DGRAM);
        }
        net.onSend([&](const FakeSocketApi::Sent& sent) {
            // Byte 5 is the type's low byte: 3 is the address request and the other request sent
            // here is the follow-up. Each must get a reply of its own type, since one of the wrong
            // type is skipped.
            net.deliverIn(10ms, sent.bytes[5] == 3 ? kAccepted : kFollowUpAccepted);
        });
        EXPECT_EQ(assignAddress(kSettings, c.given, m_message, 1), ReplyResult::Ok);
        const auto sent = net.sent();
        // Fatal, because the lines below index both requests.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].bytes.size(), c.requestSize);
        EXPECT_EQ(sent[1].bytes.size(), c.followUpSize);
        EXPECT_EQ(sent[0].bytes, setAddressRequest(c.sent)) << c.sent.size() << " bytes";
        EXPECT_EQ(sent[1].bytes, followUpRequest(c.sent)) << c.sent.size() << " bytes";
        EXPECT_EQ(sent[0].to.sin_addr.s_addr, netIp("224.0.5.128"));
        EXPECT_EQ(ntohs(sent[1].to.sin_port), 2362);
    }
}

// The null password is what makes assignAddress ask the installed source; the built-in "qrnv"
// stands in only while none is installed. TearDown removes the source again so that later tests
// see the built-in one.
TEST_F(AddressAssignmentTest, TheDefaultPasswordComesFromTheInstalledSetting) {
    setDefaultPasswordSource([] { return std::string("fromsettings"); });
    answerWith({kAccepted});
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 0), ReplyResult::Ok);
    ASSERT_EQ(sentBytes().size(), 1u);
    EXPECT_EQ(sentBytes()[0], setAddressRequest("fromsettings"));
}

TEST_F(AddressAssignmentTest, TheFollowUpIsSentOnlyForFlagOne) {
    // 2 and 255 are there to show that the flag is compared with 1 and not just tested for being
    // nonzero.
    for (const std::uint8_t flag : {0, 2, 255}) {
        m_net.onSend({});
        const auto before = m_net.sent().size();
        // Scheduled before the call but due only 10 ms later, so it is not yet queued when old
        // datagrams are read off and it still counts as the answer.
        m_net.deliverIn(10ms, kAccepted);
        EXPECT_EQ(assignAddress(kSettings, "pw", m_message, flag), ReplyResult::Ok);
        // The flag is converted to int so that it is printed as a number and not as a character.
        EXPECT_EQ(m_net.sent().size(), before + 1) << "flag " << int(flag);
    }
    // The first reply accepts and the second refuses, so the overall result is that of the
    // follow-up and not of the request before it.
    answerWith({kAccepted, statusReply(MessageType::FollowUpReply, 0xFF)});
    EXPECT_EQ(assignAddress(kSettings, "pw", m_message, 1), ReplyResult::Refused);
    EXPECT_EQ(sentBytes().back(), followUpRequest("pw"));
}

// Flag 1 is passed on purpose: the follow-up would be due after an acceptance, so a single send
// proves that the refusal stopped it.
TEST_F(AddressAssignmentTest, ARefusalCarriesItsMessageAndEndsTheTransaction) {
    answerWith(
        {ReplyWriter(MessageType::SetAddressReply).status(0xFF).message("Bad password").bytes()});
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 1), ReplyResult::Refused);
    EXPECT_STREQ(m_message, "Bad password");
    EXPECT_EQ(sentBytes().size(), 1u);  // no follow-up after a refusal
}

TEST_F(AddressAssignmentTest, ARefusalWithoutAMessageLeavesTheBufferAlone) {
    answerWith({statusReply(MessageType::SetAddressReply, 0xFF)});
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 0), ReplyResult::Refused);
    EXPECT_STREQ(m_message, "untouched");
}

// No hook is set, so nothing ever arrives. Flag 1 shows as well that a missing answer does not
// lead to the follow-up.
TEST_F(AddressAssignmentTest, NoReplyWithinTheWaitGivesOneAfterASingleWait) {
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 1), ReplyResult::NoReply);
    EXPECT_EQ(m_net.elapsed(), 10s);    // the program's own wait, on simulated time
    EXPECT_EQ(sentBytes().size(), 1u);  // nothing resent
    EXPECT_STREQ(m_message, "untouched");
}

TEST_F(AddressAssignmentTest, AnUnansweredFollowUpTurnsAcceptanceIntoNoReply) {
    answerWith({kAccepted});
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 1), ReplyResult::NoReply);
    EXPECT_EQ(sentBytes().size(), 2u);
    // The parts add up to 10.55 s: the acceptance arrives after 50 ms, is held for the confirm
    // wait of 500 ms, and only then does the follow-up go out with a full 10 s wait of its own.
    EXPECT_EQ(m_net.elapsed(), 50ms + engineTimings().confirmWait + 10s);
}

// Unlike statusReply, this names the device, so it can be used to tell an answer of this device
// from one of another.
Bytes answer(MessageType type, const MacAddress& mac, std::uint8_t status) {
    return ReplyWriter(type).mac(mac).status(status).bytes();
}

const MacAddress kOtherDevice = {0x02, 0x00, 0x00, 0x01, 0x02, 0x04};
constexpr int kSkipped = -1;

// Whatever arrives during the wait is either the answer, which decides the result, or is
// skipped, and then the answer behind it decides. The answer behind comes after the confirm
// wait, so that it does not conflict with one taken.
TEST_F(AddressAssignmentTest, OnlyAnAnswerToThisRequestCounts) {
    struct Case {
        const char* what;
        Bytes datagram;
        int result;  // kSkipped: not taken, the accepting answer behind it is
    };
    // Where a skipped datagram carries a status it is 0xFF, so taking it by mistake would give
    // Refused instead of the Ok of the answer behind it. A missing MAC does not rule an answer
    // out, but a different MAC does. In the undefined-tag case neither the other device's MAC nor
    // the status 0 behind the tag has an effect, so the reply is taken and found bad.
    const Case cases[] = {
        {"its answer, accepting", answer(MessageType::SetAddressReply, kSettings.mac, 0),
         ReplyResult::Ok},
        {"its answer, refusing", answer(MessageType::SetAddressReply, kSettings.mac, 0xFF),
         ReplyResult::Refused},
        {"its answer, status neither 0 nor 0xFF",
         answer(MessageType::SetAddressReply, kSettings.mac, 1), ReplyResult::BadReply},
        {"its answer without a status",
         ReplyWriter(MessageType::SetAddressReply).mac(kSettings.mac).message("hm").bytes(),
         ReplyResult::BadReply},
        {"an answer without a MAC field", statusReply(MessageType::SetAddressReply, 0xFF),
         ReplyResult::Refused},
        {"an answer whose MAC lies behind an undefined tag",
         ReplyWriter(MessageType::SetAddressReply).raw({12, 0}).mac(kOtherDevice).status(0).bytes(),
         ReplyResult::BadReply},
        {"another device's answer", answer(MessageType::SetAddressReply, kOtherDevice, 0xFF),
         kSkipped},
        {"a discovery reply of this device",
         ReplyWriter(MessageType::DiscoveryReply).mac(kSettings.mac).name("late").bytes(),
         kSkipped},
        {"a discovery reply of no device", ReplyWriter(MessageType::DiscoveryReply).bytes(),
         kSkipped},
        {"a follow-up reply of this device",
         answer(MessageType::FollowUpReply, kSettings.mac, 0xFF), kSkipped},
        {"wrong magic",
         ReplyWriter(MessageType::SetAddressReply).magic({'z', 'E', 'L', 'K'}).status(0xFF).bytes(),
         kSkipped},
        {"an undefined type", ReplyWriter(0x0102).mac(kSettings.mac).status(0xFF).bytes(),
         kSkipped},
        {"a request", {'Z', 'E', 'L', 'K', 0, 3, 0, 6, 1, 2, 3, 4, 5, 6}, kSkipped},
        {"four bytes of junk", {'Z', 'E', 'L', 'K'}, kSkipped},
        {"an empty datagram", {}, kSkipped},
    };
    for (const Case& c : cases) {
        FakeSocketApi net;
        ScopedSocketApi installed(net);
        {
            std::lock_guard lock(g_deviceLock);
            g_discoverySocket = net.openSocket(SOCK_DGRAM);
        }
        net.onSend([&](const FakeSocketApi::Sent&) {
            net.deliverIn(100ms, c.datagram);
            // This second answer arrives 700 ms after the send. If the first one was taken at 100
            // ms, its confirm wait ended at 600 ms and the call has already returned.
            net.deliverIn(700ms, answer(MessageType::SetAddressReply, kSettings.mac, 0));
        });
        const int result = assignAddress(kSettings, nullptr, m_message, 0);
        EXPECT_EQ(result, c.result == kSkipped ? ReplyResult::Ok : c.result) << c.what;
        // Taken means 100 + 500 = 600 ms and skipped means 700 + 500 = 1200 ms, so the time shows
        // which datagram decided even where both would give Ok. Refusals and bad replies are held
        // for the confirm wait just as acceptances are.
        EXPECT_EQ(net.elapsed(), (c.result == kSkipped ? 700ms : 100ms) + 500ms) << c.what;
    }
}

TEST_F(AddressAssignmentTest, TheFollowUpTakesOnlyItsOwnAnswer) {
    // On the simulated clock the first answer comes at 10 ms and is confirmed at 510 ms, when the
    // follow-up goes out. The other device's acceptance comes at 530 ms and is skipped, the
    // device's own refusal comes at 550 ms and is taken, and the copy at 600 ms falls into the
    // confirm wait, which ends at 1050 ms without a conflict.
    m_net.onSend([&](const FakeSocketApi::Sent& sent) {
        if (sent.bytes[5] == 3) {
            m_net.deliverIn(10ms, answer(MessageType::SetAddressReply, kSettings.mac, 0));
            // A second copy of the first answer arrives during the follow-up's wait (which
            // starts after the confirm wait, at 510 ms).
            m_net.deliverIn(600ms, answer(MessageType::SetAddressReply, kSettings.mac, 0));
            return;
        }
        m_net.deliverIn(20ms, answer(MessageType::FollowUpReply, kOtherDevice, 0));
        m_net.deliverIn(40ms, answer(MessageType::FollowUpReply, kSettings.mac, 0xFF));
    });
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 1), ReplyResult::Refused);
    EXPECT_EQ(m_net.elapsed(), 510ms + 40ms + 500ms);
}

TEST_F(AddressAssignmentTest, WhatIsQueuedBeforeTheRequestIsReadOffNotTaken) {
    // A late acceptance of an earlier attempt waits on the socket; this attempt is refused.
    m_net.deliverIn(0ms, answer(MessageType::SetAddressReply, kSettings.mac, 0));
    // A datagram of another kind is queued as well, so the read-off has to go on past the first
    // one until the queue is empty.
    m_net.deliverIn(0ms, discoveryReply(7, "127.1.0.7", "after its pass"));
    answerWith({ReplyWriter(MessageType::SetAddressReply).status(0xFF).message("No").bytes()});
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 1), ReplyResult::Refused);
    EXPECT_STREQ(m_message, "No");
    EXPECT_EQ(m_net.queued(), 0u);
    // Read off before the request is laid out: the buffer they went through is its own.
    ASSERT_EQ(sentBytes().size(), 1u);
    // The null password stands for "qrnv" here, so the request must match byte for byte even
    // though other datagrams were received just before it.
    EXPECT_EQ(sentBytes()[0], setAddressRequest("qrnv"));

    // With nothing but the stale one, nothing answered.
    m_net.onSend({});
    // This stale acceptance would make the call return Ok if it were taken. Since it is read off
    // before the send and nothing follows, the call runs into its full wait.
    m_net.deliverIn(0ms, answer(MessageType::SetAddressReply, kSettings.mac, 0));
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 0), ReplyResult::NoReply);
}

// Skipped datagrams grant no extra time: the wait ends 10 s after the send.
TEST_F(AddressAssignmentTest, TheWaitIsOneDeadlineFromTheSend) {
    const Bytes junk = ReplyWriter(MessageType::DiscoveryReply).mac(kOtherDevice).bytes();
    const auto junkEveryHalfSecond = [&](auto until) {
        // The end time is captured by value because it is a parameter of the outer lambda and is
        // gone by the time the hook runs.
        m_net.onSend([&, until](const FakeSocketApi::Sent&) {
            for (auto at = 500ms; at <= until; at += 500ms) m_net.deliverIn(at, junk);
        });
    };
    junkEveryHalfSecond(30s);
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 0), ReplyResult::NoReply);
    EXPECT_EQ(m_net.elapsed(), 10s);

    // A new fake starts with its clock at zero and without the junk still scheduled on the first
    // one up to 30 s.
    FakeSocketApi net;
    ScopedSocketApi installed(net);
    {
        std::lock_guard lock(g_deviceLock);
        g_discoverySocket = net.openSocket(SOCK_DGRAM);
    }
    net.onSend([&](const FakeSocketApi::Sent&) {
        for (auto at = 500ms; at <= 9s; at += 500ms) net.deliverIn(at, junk);
        // The counterpart to the case above: after 18 skipped datagrams the device's answer at 9.5
        // s is still inside the wait and is taken. With the confirm wait the call ends at 10 s.
        net.deliverIn(9500ms, answer(MessageType::SetAddressReply, kSettings.mac, 0));
    });
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 0), ReplyResult::Ok);
    EXPECT_EQ(net.elapsed(), 9500ms + engineTimings().confirmWait);
}

TEST_F(AddressAssignmentTest, ACancelledWaitGivesNoReplyAtOnce) {
    CancelFlag cancel;
    m_net.onSend([&](const FakeSocketApi::Sent&) {
        // Datagrams arrive every 10 ms for 5 s, so the wait never falls quiet. The cancel flag has
        // to be noticed between datagrams and not only when a poll runs out.
        for (auto at = 10ms; at <= 5s; at += 10ms) m_net.deliverIn(at, {'j', 'u', 'n', 'k'});
        cancel.cancel();
    });
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 1, &cancel), ReplyResult::NoReply);
    // The flag is already set when the wait begins, so at most one check interval may pass. Flag 1
    // was given, and the single send below shows that cancelling drops the follow-up too.
    EXPECT_LE(m_net.elapsed(), kCancelCheckInterval);
    EXPECT_EQ(m_net.sent().size(), 1u);
}

TEST_F(AddressAssignmentTest, FailuresOfTheWaitAndTheReceive) {
    m_net.failPoll(0, ENOMEM);
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 0), ReplyResult::NetworkError);
    m_net.onSend([&](const FakeSocketApi::Sent&) {
        m_net.deliverIn(10ms, kAccepted);
        // Set up from the send hook so that the failure meets the receive of the answer. Set up
        // earlier, it could be used up by the read-off that comes before the send.
        m_net.failReceives({ENOMEM});
    });
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 0), ReplyResult::NetworkError);
    m_net.onSend({});
    // The test keeps the device lock across the call, which takes it too, so this relies on a lock
    // that its owner can take again.
    std::lock_guard lock(g_deviceLock);
    // The variable keeps its old number, so unlike the test below the failure comes from using a
    // closed socket and not from having none.
    m_net.closeSocket(g_discoverySocket);
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 0), ReplyResult::NetworkError);
}

TEST_F(AddressAssignmentTest, WithoutADiscoverySocketFailsAtOnce) {
    {
        std::lock_guard lock(g_deviceLock);
        g_discoverySocket = -1;
    }
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 1), ReplyResult::NetworkError);
    EXPECT_TRUE(m_net.sent().empty());
    EXPECT_EQ(m_net.elapsed(), 0s);
}

TEST_F(AddressAssignmentTest, HoldsTheDeviceLockThroughBothExchanges) {
    std::vector<bool> lockFreeAtSend;
    m_net.onSend([&](const FakeSocketApi::Sent& sent) {
        // Tried from a second thread, since the calling thread holds the lock and its own attempt
        // would say nothing about others. The join keeps the captured references alive and the
        // vector free of concurrent access.
        std::thread([&] {
            const bool free = g_deviceLock.try_lock();
            if (free) g_deviceLock.unlock();
            lockFreeAtSend.push_back(free);
        }).join();
        m_net.deliverIn(10ms, sent.bytes[5] == 3 ? kAccepted : kFollowUpAccepted);
    });
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 1), ReplyResult::Ok);
    // One entry for each send: the lock was held at the address request and at the follow-up.
    EXPECT_EQ(lockFreeAtSend, (std::vector<bool>{false, false}));
}

// A forged answer races the device's: the first answer is held for the confirm wait, and a
// second one that differs in result, or an acceptance from another sender, is a conflict.
TEST_F(AddressAssignmentTest, ASecondDifferentAnswerIsAConflictNeverSuccess) {
    const std::uint32_t device = netIp("127.1.0.9"), forger = netIp("127.66.6.6");
    const Bytes refused = answer(MessageType::SetAddressReply, kSettings.mac, 0xFF);
    struct Later {
        Bytes datagram;
        std::uint32_t from;
        std::chrono::milliseconds at;
    };
    struct Case {
        const char* what;
        Bytes first;
        Later later;
        int result;
        std::chrono::milliseconds elapsed;
    };
    // The first answer arrives at 100 ms, so its confirm wait ends at 600 ms. A conflict ends the
    // call as soon as the second answer arrives, which is why those rows expect the later answer's
    // own time, while rows without a conflict run to 600 ms. Two senders matter only for
    // acceptances: the same refusal from two addresses stays a refusal.
    const Case cases[] = {
        {"a refusal, then a forged acceptance with the MAC",
         refused,
         {kAccepted, forger, 150ms},
         ReplyResult::Conflict,
         150ms},
        {"a refusal, then a forged acceptance without the MAC",
         refused,
         {statusReply(MessageType::SetAddressReply, 0), forger, 500ms},
         ReplyResult::Conflict,
         500ms},
        {"a refusal, then an acceptance from the device's own address",
         refused,
         {kAccepted, device, 200ms},
         ReplyResult::Conflict,
         200ms},
        {"a forged acceptance, then the device's refusal",
         kAccepted,
         {refused, forger, 300ms},
         ReplyResult::Conflict,
         300ms},
        {"acceptances from two senders",
         kAccepted,
         {kAccepted, forger, 120ms},
         ReplyResult::Conflict,
         120ms},
        {"the same acceptance again from its sender",
         kAccepted,
         {kAccepted, device, 120ms},
         ReplyResult::Ok,
         600ms},
        {"refusals from two senders",
         refused,
         {refused, forger, 120ms},
         ReplyResult::Refused,
         600ms},
        {"a different answer after the confirm wait",
         refused,
         {kAccepted, forger, 700ms},
         ReplyResult::Refused,
         600ms},
    };
    for (const Case& c : cases) {
        FakeSocketApi net;
        ScopedSocketApi installed(net);
        {
            std::lock_guard lock(g_deviceLock);
            g_discoverySocket = net.openSocket(SOCK_DGRAM);
        }
        // The first answer comes from the device 100 ms after the request.
        net.onSend([&](const FakeSocketApi::Sent&) {
            net.deliverIn(100ms, c.first, device);
            net.deliverIn(c.later.at, c.later.datagram, c.later.from);
        });
        AnswerConflict conflict;
        EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 0, nullptr, &conflict), c.result)
            << c.what;
        EXPECT_EQ(net.elapsed(), c.elapsed) << c.what;
        // The two addresses are checked only for a conflict: the sender of the answer taken first,
        // then the sender of the one that contradicted it.
        if (c.result == ReplyResult::Conflict) {
            EXPECT_EQ(conflict.first, device) << c.what;
            EXPECT_EQ(conflict.second, c.later.from) << c.what;
        }
    }
}

TEST_F(AddressAssignmentTest, TheFollowUpsAnswerIsConfirmedToo) {
    // The address request has a single answer, so it passes its confirm wait. The follow-up then
    // goes out at 510 ms and gets acceptances at 520 ms and 530 ms from different senders, which
    // makes the whole assignment a conflict.
    m_net.onSend([&](const FakeSocketApi::Sent& sent) {
        if (sent.bytes[5] == 3) {
            m_net.deliverIn(10ms, kAccepted, netIp("127.1.0.9"));
            return;
        }
        m_net.deliverIn(10ms, kFollowUpAccepted, netIp("127.1.0.9"));
        m_net.deliverIn(20ms, kFollowUpAccepted, netIp("127.66.6.6"));
    });
    AnswerConflict conflict;
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 1, nullptr, &conflict),
              ReplyResult::Conflict);
    EXPECT_EQ(conflict.second, netIp("127.66.6.6"));
}

}  // namespace
}  // namespace zelk::test
