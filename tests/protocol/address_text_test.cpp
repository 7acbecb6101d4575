/*
 * Checks the parsers for MAC addresses, IPv4 addresses and subnet masks: which spellings they
 * take, which they refuse with an empty result, and that addresses come out in network byte order,
 * as inet_addr gives them.
 */
#include "protocol/address_text.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

namespace zelk {
namespace {

TEST(MacText, TakesTheUsualSpellingsAndNothingHalfFormed) {
    const MacAddress expected = {0x02, 0x5A, 0x00, 0x0B, 0xCD, 0xEF};
    for (const char* text : {"02:5A:00:0B:CD:EF", "02:5a:00:0b:cd:ef", "02-5A-00-0B-CD-EF",
                             "025A000BCDEF", "025a000bcdef"}) {
        const auto mac = parseMac(text);
        ASSERT_TRUE(mac) << text;
        EXPECT_EQ(*mac, expected) << text;
    }
    for (const char* text :
         {"", "02:5A:00:0B:CD", "02:5A:00:0B:CD:EF:01", "02:5A-00:0B:CD:EF", "02.5A.00.0B.CD.EF",
          "025A000BCDEG", "2:5A:0:B:CD:EF", "025A000BCDE", " 02:5A:00:0B:CD:EF"})
        EXPECT_FALSE(parseMac(text)) << '"' << text << '"';
}

TEST(AddressText, DottedQuadsOnly) {
    EXPECT_EQ(parseIpv4("192.168.1.10"), inet_addr("192.168.1.10"));
    // inet_addr returns this same number for a text it cannot read, so the parser needs a result
    // that keeps the two apart.
    EXPECT_EQ(parseIpv4("255.255.255.255"), 0xFFFFFFFFu);  // not the failure value
    for (const char* text : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.04", "1..3.4",
                             "1.2.3.4 ", "-1.2.3.4", "0x7f.0.0.1", "127.1"})
        EXPECT_FALSE(parseIpv4(text)) << '"' << text << '"';
}

TEST(AddressText, LeadingZerosAreDecimalOnlyWhenAskedFor) {
    EXPECT_FALSE(parseIpv4("192.168.001.010"));
    // Read as decimal, 010 is 10; inet_addr would take it as octal 8, so the expected value is
    // spelled without the zeros.
    EXPECT_EQ(parseIpv4("192.168.001.010", LeadingZeros::ReadAsDecimal), inet_addr("192.168.1.10"));
    // Even then an octet has at most three digits.
    EXPECT_FALSE(parseIpv4("192.168.0001.1", LeadingZeros::ReadAsDecimal));
}

TEST(AddressText, MasksAreContiguousFromTheTop) {
    for (const char* text : {"255.255.255.0", "255.255.255.255", "128.0.0.0", "255.255.252.0"})
        EXPECT_EQ(parseMask(text), inet_addr(text)) << text;
    for (const char* text : {"0.0.0.0", "255.0.255.0", "0.255.255.255", "255.255.255.1"})
        EXPECT_FALSE(parseMask(text)) << text;
}

}  // namespace
}  // namespace zelk
