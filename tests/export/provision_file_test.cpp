/*
 * Checks the reader and the writer of the CSV file that gives devices, named by MAC, their
 * addresses. The parser returns rows and error messages side by side, and the tests hold it to
 * line numbers as an editor would count them, to one message for each bad row, and to the wording
 * of a shared table of address cases. The last test writes parsed rows out and parses them again.
 */
#include "export/provision_file.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "support/device_address_cases.h"

namespace zelk {
namespace {

TEST(ProvisionFile, ReadsRowsWithOptionalMaskAndGatewayInAnyColumnOrder) {
    const ProvisionFile file = parseProvisionFile(
        "IP, mac ,gateway,mask\r\n"
        "10.0.0.1/24,02:5a:00:00:00:01,10.0.0.254,\r\n"
        "\r\n"
        "\"10.0.0.2\",025A00000002,,255.255.0.0\r\n"
        "10.0.0.3,02-5A-00-00-00-03,,\n");
    // The streamed front() is evaluated only when the assertion fails, so it is not called on an
    // empty vector.
    ASSERT_TRUE(file.errors.empty()) << file.errors.front();
    ASSERT_EQ(file.rows.size(), 3u);
    EXPECT_EQ(file.rows[0].line, 2);
    EXPECT_EQ(file.rows[0].macText, "02:5A:00:00:00:01");
    // inet_addr gives network byte order, so that is how the rows hold their addresses.
    EXPECT_EQ(file.rows[0].ip, inet_addr("10.0.0.1"));
    // The mask column is empty in this row; the mask comes from the /24 behind the address, 24
    // leading ones.
    EXPECT_EQ(file.rows[0].mask, inet_addr("255.255.255.0"));
    EXPECT_EQ(file.rows[0].gateway, inet_addr("10.0.0.254"));
    EXPECT_EQ(file.rows[1].line, 4);
    EXPECT_EQ(file.rows[1].mask, inet_addr("255.255.0.0"));
    EXPECT_FALSE(file.rows[1].gateway);
    EXPECT_EQ(file.rows[2].line, 5);
    EXPECT_FALSE(file.rows[2].mask);

    // Here the optional columns are missing from the heading altogether, and the last row ends
    // without a line break.
    const ProvisionFile bare = parseProvisionFile("mac,ip\n02:5A:00:00:00:09,10.0.0.9");
    ASSERT_TRUE(bare.errors.empty());
    ASSERT_EQ(bare.rows.size(), 1u);
    EXPECT_FALSE(bare.rows[0].mask);
}

TEST(ProvisionFile, EveryBadRowIsReportedWithItsLine) {
    const ProvisionFile file = parseProvisionFile(
        "mac,ip,mask,gateway\n"
        "02:5A:00:00:00:01,10.0.0.1,,\n"               // 2: fine
        "02:5A:00:00:00:0G,10.0.0.2,,\n"               // 3: MAC
        "02:5A:00:00:00:03,10.0.0.300,,\n"             // 4: address
        "02:5A:00:00:00:04,10.0.0.4/8,255.255.0.0,\n"  // 5: mask and prefix differ
        "02:5A:00:00:00:05,10.0.0.5,255.0.255.0,\n"    // 6: mask not contiguous
        "02:5A:00:00:00:06,10.0.0.6,,gw\n"             // 7: gateway
        "02:5a:00:00:00:01,10.0.0.7,,\n"               // 8: MAC again
        "02:5A:00:00:00:08,10.0.0.1,,\n"               // 9: address again
        "02:5A:00:00:00:09,10.0.0.9\n"                 // 10: a field short
        "\"02:5A:00:00:00:0A\n\",10.0.0.10,,\n"        // 11-12: a line break inside a MAC
        "02:5A:00:00:00:0B,0.0.0.0,,\n");              // 13: no address
    std::vector<std::string> expectedStarts = {
        "line 3: ", "line 4: ", "line 5: ",  "line 6: ",  "line 7: ",
        "line 8: ", "line 9: ", "line 10: ", "line 11: ", "line 13: "};
    ASSERT_EQ(file.errors.size(), expectedStarts.size());
    for (std::size_t i = 0; i < expectedStarts.size(); ++i)
        EXPECT_EQ(file.errors[i].rfind(expectedStarts[i], 0), 0u) << file.errors[i];
    EXPECT_NE(file.errors[5].find("already on line 2"), std::string::npos) << file.errors[5];
}

TEST(ProvisionFile, TakesAndRefusesAddressesAsZelkctlAndTheDialogDo) {
    for (const test::DeviceAddressCase& c : test::deviceAddressCases()) {
        const std::string row =
            std::string("02:5A:00:00:00:01,") + c.ip + ',' + c.mask + ',' + c.gateway;
        SCOPED_TRACE(row);
        const ProvisionFile file = parseProvisionFile("mac,ip,mask,gateway\n" + row + "\n");
        if (!c.refusal) {
            EXPECT_TRUE(file.errors.empty()) << file.errors.front();
            EXPECT_EQ(file.rows.size(), 1u);
            continue;
        }
        ASSERT_EQ(file.errors.size(), 1u);
        EXPECT_EQ(file.errors[0], std::string("line 2: ") + c.refusal);
        EXPECT_TRUE(file.rows.empty());
    }
}

TEST(ProvisionFile, AWrongHeadingOrAnOpenQuoteStopsTheFile) {
    // In turn: no text at all, an unknown column, no mac column, a column named twice, a heading
    // without rows, and a quote that is never closed.
    for (const char* text :
         {"", "mac,address\n02:5A:00:00:00:01,10.0.0.1\n", "ip\n10.0.0.1\n", "mac,ip,mac\n",
          "mac,ip\n", "mac,ip\n\"02:5A:00:00:00:01,10.0.0.1\n"}) {
        const ProvisionFile file = parseProvisionFile(text);
        EXPECT_FALSE(file.errors.empty()) << text;
        EXPECT_EQ(file.errors.front().rfind("line ", 0), 0u) << file.errors.front();
    }
}

TEST(ProvisionFile, WhatIsWrittenReadsBackAsItWas) {
    const ProvisionFile file = parseProvisionFile(
        "mac,ip,mask,gateway\n02:5A:00:00:00:01,10.0.0.1,255.255.0.0,10.0.0.254\n"
        "02-5a-00-00-00-02,10.0.0.2,,\n");
    ASSERT_TRUE(file.errors.empty());
    const ProvisionFile again = parseProvisionFile(provisionFileText(file.rows));
    ASSERT_TRUE(again.errors.empty());
    ASSERT_EQ(again.rows.size(), 2u);
    for (std::size_t r = 0; r < 2; ++r) {
        EXPECT_EQ(again.rows[r].mac, file.rows[r].mac);
        EXPECT_EQ(again.rows[r].ip, file.rows[r].ip);
        EXPECT_EQ(again.rows[r].mask, file.rows[r].mask);
        EXPECT_EQ(again.rows[r].gateway, file.rows[r].gateway);
    }
    // The comparisons above would also hold if both readings made up the same mask; this pins an
    // empty field to no mask.
    EXPECT_FALSE(again.rows[1].mask);
}

}  // namespace
}  // namespace zelk
