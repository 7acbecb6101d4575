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
#include "protocol/reply_decoder.h"

namespace zelk::test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

const AddressSettings kSettings{netIp("192.168.1.10"),
                                netIp("255.255.255.0"),
                                netIp("192.168.1.1"),
                                {0x02, 0x00, 0x00, 0x01, 0x02, 0x03}};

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

Bytes setAddressRequest(const std::string& password) {
    Bytes bytes = header(3, 19 + password.size());
    const Bytes fields = {0xC0, 0xA8, 0x01, 0x0A, 0xFF, 0xFF, 0xFF, 0x00, 0xC0,
                          0xA8, 0x01, 0x01, 0x02, 0x00, 0x00, 0x01, 0x02, 0x03};
    bytes.insert(bytes.end(), fields.begin(), fields.end());
    bytes.push_back(static_cast<std::uint8_t>(password.size()));
    bytes.insert(bytes.end(), password.begin(), password.end());
    return bytes;
}

Bytes followUpRequest(const std::string& password) {
    Bytes bytes = header(5, 7 + password.size());
    const Bytes mac = {0x02, 0x00, 0x00, 0x01, 0x02, 0x03};
    bytes.insert(bytes.end(), mac.begin(), mac.end());
    bytes.push_back(static_cast<std::uint8_t>(password.size()));
    bytes.insert(bytes.end(), password.begin(), password.end());
    return bytes;
}

class AddressAssignmentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::lock_guard lock(g_deviceLock);
        g_discoverySocket = m_net.openSocket(SOCK_DGRAM);
    }
    void TearDown() override {
        std::lock_guard lock(g_deviceLock);
        g_discoverySocket = -1;
        setDefaultPasswordSource(nullptr);
    }

    // Each send is answered by the next scripted reply, 50 ms later.
    void answerWith(std::vector<Bytes> replies) {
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
    ScopedSocketApi m_installed{m_net};
    std::vector<Bytes> m_replies;
    std::size_t m_answered = 0;
    char m_message[kMessageBufferSize] = "untouched";
};

const Bytes kAccepted = statusReply(MessageType::SetAddressReply, 0);
const Bytes kFollowUpAccepted = statusReply(MessageType::FollowUpReply, 0);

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
            g_discoverySocket = net.openSocket(SOCK_DGRAM);
        }
        net.onSend([&](const FakeSocketApi::Sent& sent) {
            net.deliverIn(10ms, sent.bytes[5] == 3 ? kAccepted : kFollowUpAccepted);
        });
        EXPECT_EQ(assignAddress(kSettings, c.given, m_message, 1), ReplyResult::Ok);
        const auto sent = net.sent();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].bytes.size(), c.requestSize);
        EXPECT_EQ(sent[1].bytes.size(), c.followUpSize);
        EXPECT_EQ(sent[0].bytes, setAddressRequest(c.sent)) << c.sent.size() << " bytes";
        EXPECT_EQ(sent[1].bytes, followUpRequest(c.sent)) << c.sent.size() << " bytes";
        EXPECT_EQ(sent[0].to.sin_addr.s_addr, netIp("224.0.5.128"));
        EXPECT_EQ(ntohs(sent[1].to.sin_port), 2362);
    }
}

TEST_F(AddressAssignmentTest, TheDefaultPasswordComesFromTheInstalledSetting) {
    setDefaultPasswordSource([] { return std::string("fromsettings"); });
    answerWith({kAccepted});
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 0), ReplyResult::Ok);
    ASSERT_EQ(sentBytes().size(), 1u);
    EXPECT_EQ(sentBytes()[0], setAddressRequest("fromsettings"));
}

TEST_F(AddressAssignmentTest, TheFollowUpIsSentOnlyForFlagOne) {
    for (const std::uint8_t flag : {0, 2, 255}) {
        m_net.onSend({});
        const auto before = m_net.sent().size();
        m_net.deliverIn(10ms, kAccepted);
        EXPECT_EQ(assignAddress(kSettings, "pw", m_message, flag), ReplyResult::Ok);
        EXPECT_EQ(m_net.sent().size(), before + 1) << "flag " << int(flag);
    }
    answerWith({kAccepted, statusReply(MessageType::FollowUpReply, 0xFF)});
    EXPECT_EQ(assignAddress(kSettings, "pw", m_message, 1), ReplyResult::Refused);
    EXPECT_EQ(sentBytes().back(), followUpRequest("pw"));
}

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
    EXPECT_EQ(m_net.elapsed(), 50ms + 10s);
}

TEST_F(AddressAssignmentTest, WhateverComesFirstIsTheReply) {
    struct Case {
        const char* what;
        Bytes reply;
        int result;
    };
    const Case cases[] = {
        {"a queued discovery reply", discoveryReply(7, "127.1.0.7", "queued"), ReplyResult::Ok},
        {"a late follow-up reply", kFollowUpAccepted, ReplyResult::Ok},
        {"status neither 0 nor 0xFF", statusReply(MessageType::SetAddressReply, 1),
         ReplyResult::BadReply},
        {"no status field", ReplyWriter(MessageType::SetAddressReply).message("hm").bytes(),
         ReplyResult::BadReply},
        {"wrong magic",
         ReplyWriter(MessageType::SetAddressReply).magic({'z', 'E', 'L', 'K'}).status(0).bytes(),
         ReplyResult::BadReply},
        {"an empty datagram", {}, ReplyResult::BadReply},
        {"a request", {'Z', 'E', 'L', 'K', 0, 1, 0, 6, 1, 2, 3, 4, 5, 6}, ReplyResult::BadReply},
    };
    for (const Case& c : cases) {
        m_net.onSend({});
        m_net.deliverIn(0ms, c.reply);
        EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 0), c.result) << c.what;
    }
}

TEST_F(AddressAssignmentTest, FailuresOfTheWaitAndTheReceive) {
    m_net.failPoll(0, ENOMEM);
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 0), ReplyResult::NetworkError);
    m_net.deliverIn(0ms, kAccepted);
    m_net.failReceives({ECONNREFUSED});
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 0), ReplyResult::BadReply);
    std::lock_guard lock(g_deviceLock);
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
        std::thread([&] {
            const bool free = g_deviceLock.try_lock();
            if (free) g_deviceLock.unlock();
            lockFreeAtSend.push_back(free);
        }).join();
        m_net.deliverIn(10ms, sent.bytes[5] == 3 ? kAccepted : kFollowUpAccepted);
    });
    EXPECT_EQ(assignAddress(kSettings, nullptr, m_message, 1), ReplyResult::Ok);
    EXPECT_EQ(lockFreeAtSend, (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace zelk::test
