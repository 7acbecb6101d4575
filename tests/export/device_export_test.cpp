/*
 * Checks the CSV and JSON texts written for a list of devices in two ways: against exact bytes,
 * and by reading them back with parsers that are not part of the exporter. The devices come from
 * testDevice, which takes the last MAC byte, the address, the name and a number that selects the
 * product. The read-back half covers names that need quoting, names outside ASCII and names that a
 * terminal or a spreadsheet would act on. CSV cells get the visible, guarded form, while JSON
 * gives valid names back unchanged.
 */
#include "export/device_export.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "support/csv_reader.h"
#include "support/test_devices.h"

namespace zelk {
namespace {

using test::testDevice;

// The exact bytes: other programs read these files, so a change of quoting, spacing or
// line ends is a change of format.
TEST(DeviceExport, WritesTheKnownBytes) {
    // 0xAB shows that hex digits come out in upper case, and the product number 99 has no name,
    // hence Unknown.
    std::vector<DeviceRecord> devices = {testDevice(1, "127.1.0.1", "Comma, Inc.", 1),
                                         testDevice(0xAB, "0.0.0.0", "", 99)};
    // The one cell with a comma is the one in quotes. The warning column is there even when empty,
    // whereas the JSON leaves the key out.
    EXPECT_EQ(devicesAsCsv(devices, CsvCells::FormulaGuarded),
              "ip,mac,name,product,mask,gateway,warning\r\n"
              "127.1.0.1,02:5A:00:00:00:01,\"Comma, Inc.\",Kestrel 8,255.0.0.0,127.0.0.1,\r\n"
              "0.0.0.0,02:5A:00:00:00:AB,,Unknown,255.0.0.0,127.0.0.1,\r\n");
    EXPECT_EQ(devicesAsJson(devices, JsonFields::Columns),
              "[\n"
              "  {\"ip\": \"127.1.0.1\", \"mac\": \"02:5A:00:00:00:01\", \"name\": \"Comma, "
              "Inc.\", \"product\": \"Kestrel 8\", \"mask\": \"255.0.0.0\", \"gateway\": "
              "\"127.0.0.1\"},\n"
              "  {\"ip\": \"0.0.0.0\", \"mac\": \"02:5A:00:00:00:AB\", \"name\": \"\", "
              "\"product\": \"Unknown\", \"mask\": \"255.0.0.0\", \"gateway\": \"127.0.0.1\"}\n"
              "]\n");
    EXPECT_EQ(devicesAsJson({}, JsonFields::Columns), "[]\n");
    EXPECT_EQ(devicesAsCsv({}, CsvCells::FormulaGuarded),
              "ip,mac,name,product,mask,gateway,warning\r\n");

    // A device for which two different replies came says so in both formats.
    devices[1].conflictingReply = 1;
    EXPECT_NE(devicesAsCsv(devices, CsvCells::FormulaGuarded)
                  .find(",127.0.0.1,two devices answered for this MAC\r\n"),
              std::string::npos);
    EXPECT_NE(devicesAsJson(devices, JsonFields::Columns)
                  .find("\"gateway\": \"127.0.0.1\", \"warning\": \"two devices answered for "
                        "this MAC\"}\n]"),
              std::string::npos);
}

TEST(DeviceExport, EveryNameReadsBackThroughIndependentParsers) {
    // The split after \x9F keeps the escape from taking the following e as a further hex digit.
    const std::vector<std::string> names = {
        "Comma, Inc.", "Say \"hi\"", " edge ",
        "Gr\xC3\xB6\xC3\x9F"
        "e \xE6\x97\xA5",
        "caf\xE9"};  // Latin-1: read back as the window shows it
    // The last name is the one that is not valid UTF-8: its byte E9 comes back as U+FFFD, written
    // EF BF BD.
    const auto expected = [&](std::size_t i) {
        return i + 1 < names.size() ? names[i] : std::string("caf\xEF\xBF\xBD");
    };
    std::vector<DeviceRecord> devices;
    for (std::size_t i = 0; i < names.size(); ++i)
        devices.push_back(testDevice(static_cast<std::uint8_t>(i), "127.1.0.1", names[i], 16));

    const auto rows = test::readCsvStrictly(devicesAsCsv(devices, CsvCells::FormulaGuarded));
    ASSERT_TRUE(rows);
    // One row more than the names, for the heading; device i is therefore in row i + 1.
    ASSERT_EQ(rows->size(), names.size() + 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ((*rows)[i + 1].size(), 7u);
        EXPECT_EQ((*rows)[i + 1][2], expected(i));
        EXPECT_EQ((*rows)[i + 1][3], "Zelk Solo Module");
    }

    // Names that act or could be taken for formulas: in the visible form everywhere, CSV
    // cells that could be formulas with a leading ', JSON exactly as they came.
    struct Hostile {
        const char* name;
        const char* cell;
    };
    const Hostile hostile[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", "'=HYPERLINK(\"http://x\",\"y\")"},
        {"@SUM(1+1)", "'@SUM(1+1)"},
        {"esc \x1B]0;t\x07 \x1B[2J", "esc \\x1B]0;t\\x07 \\x1B[2J"},
        {"Good \xE2\x80\xAE"
         "1gpj.exe",
         "Good \\u202E1gpj.exe"},
        {"two\nlines\xE2\x80\xA8", "two\\nlines\\u2028"},
    };
    std::vector<DeviceRecord> hostileDevices;
    for (const Hostile& h : hostile)
        hostileDevices.push_back(
            testDevice(static_cast<std::uint8_t>(hostileDevices.size()), "127.1.0.1", h.name, 1));
    const auto hostileRows =
        test::readCsvStrictly(devicesAsCsv(hostileDevices, CsvCells::FormulaGuarded));
    ASSERT_TRUE(hostileRows);
    const auto hostileJson =
        nlohmann::json::parse(devicesAsJson(hostileDevices, JsonFields::Columns));
    for (std::size_t i = 0; i < std::size(hostile); ++i) {
        // The strict reader has undone the CSV quoting, so what differs from the name is the
        // leading ' or the visible escapes.
        EXPECT_EQ((*hostileRows)[i + 1][2], hostile[i].cell) << i;
        EXPECT_EQ(hostileJson[i]["name"], hostile[i].name) << i;
    }

    // ordered_json keeps the keys as they stand in the text; the plain json type would sort them
    // and hide a change of order. No device here has a conflicting reply, so warning is absent
    // from both lists.
    for (JsonFields fields : {JsonFields::Columns, JsonFields::WithModelCode}) {
        const auto parsed = nlohmann::ordered_json::parse(devicesAsJson(devices, fields));
        ASSERT_EQ(parsed.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(parsed[i]["name"], expected(i));
        std::vector<std::string> keys;
        for (const auto& [key, value] : parsed[0].items()) keys.push_back(key);
        if (fields == JsonFields::Columns)
            EXPECT_EQ(keys, (std::vector<std::string>{"ip", "mac", "name", "product", "mask",
                                                      "gateway"}));
        else
            EXPECT_EQ(keys, (std::vector<std::string>{"ip", "mac", "name", "product", "model_code",
                                                      "mask", "gateway"}));
    }
}

}  // namespace
}  // namespace zelk
