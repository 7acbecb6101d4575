// The rule's two ways of reading (the callers' shared cases: tests/support/device_address_cases.h).
#include "protocol/device_address_check.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

namespace zelk {
namespace {

// One row: the three texts as entered, the way of reading them, and either the expected addresses
// or the one problem. A null expectedIp marks a refusal; problem is read only then, so accepted
// rows leave it as {}.
struct Case {
    const char* ip;
    const char* mask;
    const char* gateway;
    AddressEntry entry;
    const char* expectedIp;       // null: refused
    const char* expectedMask;     // null: none given
    const char* expectedGateway;  // null: none given
    AddressProblem problem;       // when refused
};

TEST(DeviceAddressCheck, CommandTextsAreExactAndTypedTextsAreForgiving) {
    using enum AddressEntry;
    using enum AddressProblem;
    // A prefix stands in for a missing mask, so /8 yields 255.0.0.0. Where a row has both a prefix
    // and a mask the two agree, as /1 does with 128.0.0.0. A prefix of 0 is refused even when
    // typed, while a typed mask may have gaps.
    const Case cases[] = {
        {"10.1.2.3/8", "", "", Command, "10.1.2.3", "255.0.0.0", nullptr, {}},
        {"10.1.2.3/1", "128.0.0.0", "", Command, "10.1.2.3", "128.0.0.0", nullptr, {}},
        {"10.1.2.3", "", "10.0.0.1", Command, "10.1.2.3", nullptr, "10.0.0.1", {}},
        {"10.1.2.3/", "", "", Command, nullptr, nullptr, nullptr, BadPrefix},
        {"10.1.2.3/x", "", "", Command, nullptr, nullptr, nullptr, BadPrefix},
        {"10.1.2.3/-1", "", "", Command, nullptr, nullptr, nullptr, BadPrefix},
        {"0.0.0.0/8", "", "", Command, nullptr, nullptr, nullptr, NoAddress},
        {"0.0.0.0", "", "", Command, nullptr, nullptr, nullptr, NoAddress},
        {"", "", "", Command, nullptr, nullptr, nullptr, NotIpv4},
        {" 10.1.2.3", "", "", Command, nullptr, nullptr, nullptr, NotIpv4},
        {"010.1.2.3", "", "", Command, nullptr, nullptr, nullptr, NotIpv4},
        {"10.1.2.3", "255.0.255.0", "", Command, nullptr, nullptr, nullptr, NotMask},
        {"10.1.2.3", "0.0.0.0", "", Command, nullptr, nullptr, nullptr, NotMask},
        {"10.1.2.3", "", "0.0.0.0", Command, "10.1.2.3", nullptr, "0.0.0.0", {}},
        // The dialogs: empty is 0.0.0.0, spaces and leading zeros are forgiven, any mask.
        {"", "", "", Typed, "0.0.0.0", "0.0.0.0", "0.0.0.0", {}},
        {" 010.1.2.3 / 24 ",
         " 255.255.255.0 ",
         "",
         Typed,
         "10.1.2.3",
         "255.255.255.0",
         "0.0.0.0",
         {}},
        {"10.1.2.3", "255.0.255.0", "", Typed, "10.1.2.3", "255.0.255.0", "0.0.0.0", {}},
        {"10.1.2.3/24", "255.255.255.0", "", Typed, "10.1.2.3", "255.255.255.0", "0.0.0.0", {}},
        {"/24", "", "", Typed, nullptr, nullptr, nullptr, NotIpv4},
        {"10.1.2.3/0", "", "", Typed, nullptr, nullptr, nullptr, BadPrefix},
        {"10.1.2.3", "", "224.0.5.128", Typed, nullptr, nullptr, nullptr, Multicast},
    };
    for (const Case& c : cases) {
        // Names the row in a failure's output, since all rows share the checks below.
        SCOPED_TRACE(std::string(c.ip) + " | " + c.mask + " | " + c.gateway);
        const CheckedDeviceAddresses checked =
            checkDeviceAddresses({c.ip, c.mask, c.gateway}, c.entry);
        if (!c.expectedIp) {
            // Asserted because faults[0] is read next. A failure here leaves the whole test, so
            // the rows after it are not checked.
            ASSERT_EQ(checked.faults.size(), 1u);
            EXPECT_EQ(checked.faults[0].problem, c.problem);
            // For a refused row the addresses are not looked at; only the fault counts.
            continue;
        }
        EXPECT_TRUE(checked.faults.empty());
        EXPECT_EQ(checked.ip, inet_addr(c.expectedIp));
        EXPECT_EQ(checked.mask.has_value(), c.expectedMask != nullptr);
        // An optional that is wrongly empty has already failed above; the guard keeps it from
        // being dereferenced.
        if (c.expectedMask && checked.mask) {
            EXPECT_EQ(*checked.mask, inet_addr(c.expectedMask));
        }
        EXPECT_EQ(checked.gateway.has_value(), c.expectedGateway != nullptr);
        if (c.expectedGateway && checked.gateway) {
            EXPECT_EQ(*checked.gateway, inet_addr(c.expectedGateway));
        }
    }
}

TEST(DeviceAddressCheck, EveryFaultOfTheThreeFieldsIsReportedInFieldOrder) {
    const DeviceAddressTexts texts{"10.1.2.300", "255.0.255.0", "239.0.0.1"};
    const CheckedDeviceAddresses checked = checkDeviceAddresses(texts, AddressEntry::Command);
    ASSERT_EQ(checked.faults.size(), 3u);
    // The original texts are passed along because the messages for the address and the mask quote
    // them; the gateway's message does not.
    EXPECT_EQ(addressFaultMessage(checked.faults[0], texts),
              "ip \"10.1.2.300\": not an IPv4 address");
    EXPECT_EQ(addressFaultMessage(checked.faults[1], texts), "not a subnet mask: \"255.0.255.0\"");
    EXPECT_EQ(addressFaultMessage(checked.faults[2], texts),
              "not a gateway address: a multicast address (224.0.0.0/4) is no device's");
}

}  // namespace
}  // namespace zelk
