#include "net/pass_answers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "registry/device_list.h"

namespace zelk {
namespace {

using Verdict = PassAnswers::Verdict;

// As the decoder leaves a record: every text field cleared whole before it is filled.
DeviceRecord reply(std::uint32_t n, const char* name = "node", std::uint32_t ip = 7) {
    DeviceRecord record{};
    record.magic = kMagic;
    record.messageType = 2;
    record.mac = {0x02,
                  0x5A,
                  static_cast<std::uint8_t>(n >> 24),
                  static_cast<std::uint8_t>(n >> 16),
                  static_cast<std::uint8_t>(n >> 8),
                  static_cast<std::uint8_t>(n)};
    record.ip = ip;
    std::strncpy(record.name, name, sizeof record.name - 1);
    return record;
}

// Positions stand for the devices as the list holds them: 0 for MAC 1, 1 for MAC 2...
TEST(PassAnswers, TheFirstReplyOfADeviceDecidesWhatARepeatIs) {
    PassAnswers answers;
    const std::string longName(254, 'x');
    EXPECT_EQ(answers.note(0, reply(1), 10), Verdict::First);
    EXPECT_EQ(answers.note(0, reply(1), 10), Verdict::Repeat);
    EXPECT_EQ(answers.note(0, reply(1), 11), Verdict::Conflict);  // another sender
    EXPECT_EQ(answers.note(0, reply(1, "node", 8), 10), Verdict::Conflict);
    EXPECT_EQ(answers.note(0, reply(1, "nodes"), 10), Verdict::Conflict);
    // Texts that differ only past their first words, and a text of the field's full length.
    EXPECT_EQ(answers.note(1, reply(2, "kestrel node 0001"), 10), Verdict::First);
    EXPECT_EQ(answers.note(1, reply(2, "kestrel node 0002"), 10), Verdict::Conflict);
    EXPECT_EQ(answers.note(2, reply(3, longName.c_str()), 10), Verdict::First);
    EXPECT_EQ(answers.note(2, reply(3, longName.c_str()), 10), Verdict::Repeat);
    DeviceRecord other = reply(3, longName.c_str());
    other.auxText[0] = 'a';
    EXPECT_EQ(answers.note(2, other, 10), Verdict::Conflict);
    // Through a second adapter the same contents repeat, whatever the sender's address.
    EXPECT_EQ(answers.note(2, reply(3, longName.c_str()), 99, 2), Verdict::Repeat);
    // The last place the list has.
    EXPECT_EQ(answers.note(kMaxDevices - 1, reply(9), 10), Verdict::First);
    EXPECT_EQ(answers.note(kMaxDevices - 1, reply(9), 10), Verdict::Repeat);

    answers.clear();  // a new pass
    EXPECT_EQ(answers.note(0, reply(1, "changed"), 12), Verdict::First);
    EXPECT_EQ(answers.note(1, reply(2), 12), Verdict::First);
    EXPECT_EQ(answers.note(kMaxDevices - 1, reply(9), 12), Verdict::First);
}

}  // namespace
}  // namespace zelk
