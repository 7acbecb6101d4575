#include "net/pass_answers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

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

// The answers beside the list's records, as the pass keeps them: a First is stored.
class ListedAnswers {
  public:
    Verdict note(std::size_t position, const DeviceRecord& record, std::uint32_t source,
                 std::uint32_t answeredOn = 0) {
        const auto listed = m_listed.find(position);
        const Verdict verdict =
            m_answers.note(position, record, source, answeredOn,
                           listed == m_listed.end() ? nullptr : &listed->second);
        if (verdict == Verdict::First) m_listed[position] = record;
        return verdict;
    }
    void clear() { m_answers.clear(); }

  private:
    PassAnswers m_answers;
    std::map<std::size_t, DeviceRecord> m_listed;
};

// Positions stand for the devices as the list holds them: 0 for MAC 1, 1 for MAC 2...
TEST(PassAnswers, TheFirstReplyOfADeviceDecidesWhatARepeatIs) {
    ListedAnswers answers;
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
    EXPECT_EQ(answers.note(0, reply(1, "changed"), 12), Verdict::Repeat);
    EXPECT_EQ(answers.note(0, reply(1), 12), Verdict::Conflict);  // the last pass's contents
}

// Only what the reply says counts: the bytes behind a text's NUL, the adapters the list has
// merged in and the conflict flag it set say nothing about the device.
TEST(PassAnswers, ContentsAreTheRepliesFieldsUpToEachTextsEnd) {
    const DeviceRecord first = reply(1, "node");
    DeviceRecord same = first;
    std::strcpy(same.name + 5, "left over");
    same.answeredOn = 3;
    same.conflictingReply = 1;
    EXPECT_TRUE(sameContents(first, same));
    const auto differs = [&first](auto change) {
        DeviceRecord other = first;
        change(other);
        return !sameContents(first, other);
    };
    EXPECT_TRUE(differs([](DeviceRecord& r) { r.mask = 1; }));
    EXPECT_TRUE(differs([](DeviceRecord& r) { r.gateway = 1; }));
    EXPECT_TRUE(differs([](DeviceRecord& r) { r.modelCode = 3; }));
    EXPECT_TRUE(differs([](DeviceRecord& r) { r.auxCode = 3; }));
    EXPECT_TRUE(differs([](DeviceRecord& r) { r.auxText[0] = 'a'; }));
    const std::string longName(kRecordTextSize - 1, 'x');
    DeviceRecord longer = reply(1, longName.c_str());
    DeviceRecord lastDiffers = longer;
    lastDiffers.name[kRecordTextSize - 2] = 'z';
    EXPECT_FALSE(sameContents(longer, lastDiffers));
}

}  // namespace
}  // namespace zelk
