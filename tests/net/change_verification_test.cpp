// What one search's devices say about a change.
#include "net/change_verification.h"

#include <gtest/gtest.h>

namespace zelk {
namespace {

// Only the last MAC byte varies, so that one number tells the devices apart; fields not set here
// stay zero.
DeviceRecord record(std::uint8_t last, std::uint32_t ip, std::uint32_t mask, std::uint32_t gw) {
    DeviceRecord d{};
    d.mac = {2, 0x5A, 0, 0, 0, last};
    d.ip = ip;
    d.mask = mask;
    d.gateway = gw;
    return d;
}

TEST(ChangeVerificationTest, OnlyTheNewAddressMaskAndGatewayTogetherVerify) {
    // Addresses read from the lowest byte up: 0x0A01A8C0 is C0 A8 01 0A, or 192.168.1.10. The MAC
    // ending in 3 picks the device to judge.
    const AddressSettings wanted{0x0A01A8C0, 0x00FFFFFF, 0x0101A8C0, {2, 0x5A, 0, 0, 0, 3}};
    using Outcome = ChangeVerdict::Outcome;
    struct Case {
        const char* name;
        std::vector<DeviceRecord> devices;
        Outcome outcome;
    };
    // Each AnswersOtherwise row differs from the wanted settings in one field. Device 4 holds all
    // three wanted values under another MAC, which must still count as no answer.
    const std::vector<Case> cases = {
        {"took",
         {record(1, 1, 1, 1), record(3, 0x0A01A8C0, 0x00FFFFFF, 0x0101A8C0)},
         Outcome::Verified},
        {"kept its address",
         {record(3, 0x03000001, 0x00FFFFFF, 0x0101A8C0)},
         Outcome::AnswersOtherwise},
        {"other mask", {record(3, 0x0A01A8C0, 0x0000FFFF, 0x0101A8C0)}, Outcome::AnswersOtherwise},
        {"other gateway", {record(3, 0x0A01A8C0, 0x00FFFFFF, 0)}, Outcome::AnswersOtherwise},
        {"another device has it",
         {record(4, 0x0A01A8C0, 0x00FFFFFF, 0x0101A8C0)},
         Outcome::NotAnswering},
        {"nobody", {}, Outcome::NotAnswering},
    };
    for (const Case& c : cases) {
        const ChangeVerdict verdict = judgeChange(c.devices, wanted);
        EXPECT_EQ(verdict.outcome, c.outcome) << c.name;
        // A device that answers with the wrong settings is still reported in seen; only
        // NotAnswering leaves it empty.
        EXPECT_EQ(verdict.seen.has_value(), c.outcome != Outcome::NotAnswering) << c.name;
        if (verdict.seen) {
            EXPECT_EQ(verdict.seen->mac, wanted.mac) << c.name;
        }
    }
}

}  // namespace
}  // namespace zelk
