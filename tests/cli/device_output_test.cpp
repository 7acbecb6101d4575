/*
 * Checks the text that writeDevices produces for a fixed set of awkward device records, as JSON,
 * CSV and an aligned table. A helper turns the records into a string, and each test then reads
 * that string back with a parser or scans its bytes. Several expectations pick records by index,
 * so the order of the shared list matters as much as its contents. JSON must give back the
 * original characters, CSV must show control characters as visible escapes, and no format may let
 * one through raw.
 */
#include "cli/device_output.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

#include "book/device_book.h"
#include "support/csv_reader.h"
#include "support/test_devices.h"

namespace zelk::cli {
namespace {

using test::testDevice;

// Passes no book, so the output has neither label nor note; the test of those two calls
// writeDevices itself.
std::string written(const std::vector<DeviceRecord>& devices, OutputFormat format,
                    CsvCells cells = CsvCells::FormulaGuarded) {
    std::ostringstream out;
    writeDevices(out, devices, format, cells);
    return out.str();
}

// The last argument is the model code: 1 comes out as Kestrel 8, 12 as Kestrel 2, and 99 has no
// product. Between them the names hold a comma, quotes with line breaks, ESC and DEL, multi-byte
// UTF-8 and a byte that is not UTF-8.
const std::vector<DeviceRecord> kDevices = {
    testDevice(1, "127.1.0.1", "Comma, Inc.", 1),
    testDevice(2, "127.1.0.2", "Say \"hi\"\nand\r\nbye", 16),
    testDevice(3, "0.0.0.0", "esc\x1B[2J del\x7F", 0),
    testDevice(4, "127.1.0.4",
               "Gr\xC3\xB6\xC3\x9F"
               "e \xE6\x97\xA5",
               12),
    testDevice(5, "127.1.0.5", "caf\xE9", 99),  // Latin-1 bytes, a code past the table
};

TEST(DeviceOutput, JsonReadsBackWithEveryField) {
    const auto parsed = nlohmann::json::parse(written(kDevices, OutputFormat::Json));
    ASSERT_TRUE(parsed.is_array());
    ASSERT_EQ(parsed.size(), kDevices.size());
    // Comparing the whole object also catches a key too many or too few, such as a label appearing
    // without a book.
    EXPECT_EQ(parsed[0], (nlohmann::json{{"ip", "127.1.0.1"},
                                         {"mac", "02:5A:00:00:00:01"},
                                         {"name", "Comma, Inc."},
                                         {"product", "Kestrel 8"},
                                         {"model_code", 1},
                                         {"mask", "255.0.0.0"},
                                         {"gateway", "127.0.0.1"}}));
    EXPECT_EQ(parsed[1]["name"], "Say \"hi\"\nand\r\nbye");
    EXPECT_EQ(parsed[2]["name"], "esc\x1B[2J del\x7F");
    EXPECT_EQ(parsed[2]["ip"], "0.0.0.0");
    EXPECT_EQ(parsed[3]["name"],
              "Gr\xC3\xB6\xC3\x9F"
              "e \xE6\x97\xA5");
    EXPECT_EQ(parsed[3]["product"], "Kestrel 2");
    // A lone E9 is not valid UTF-8 and the parser would reject it, so the writer puts U+FFFD (EF
    // BF BD) in its place.
    EXPECT_EQ(parsed[4]["name"], "caf\xEF\xBF\xBD");
    // An unknown code loses its product name but not its number, so the 99 can still be read from
    // the output.
    EXPECT_EQ(parsed[4]["product"], "Unknown");
    EXPECT_EQ(parsed[4]["model_code"], 99);
    // No devices must still give a valid, empty array rather than empty text.
    EXPECT_EQ(nlohmann::json::parse(written({}, OutputFormat::Json)), nlohmann::json::array());
}

TEST(DeviceOutput, CsvReadsBackThroughAStrictReader) {
    const auto rows = test::readCsvStrictly(written(kDevices, OutputFormat::Csv));
    ASSERT_TRUE(rows);
    // Row 0 is the heading, so device i stands in row i + 1. The line breaks in the second name
    // must not add rows.
    ASSERT_EQ(rows->size(), kDevices.size() + 1);
    EXPECT_EQ((*rows)[0], (std::vector<std::string>{"ip", "mac", "name", "product", "mask",
                                                    "gateway", "warning"}));
    EXPECT_EQ((*rows)[1], (std::vector<std::string>{"127.1.0.1", "02:5A:00:00:00:01", "Comma, Inc.",
                                                    "Kestrel 8", "255.0.0.0", "127.0.0.1", ""}));
    // Controls in the visible form, as on a terminal: a file shown with cat acts no more.
    EXPECT_EQ((*rows)[2][2], "Say \"hi\"\\nand\\r\\nbye");
    EXPECT_EQ((*rows)[3][2], "esc\\x1B[2J del\\x7F");
    EXPECT_EQ((*rows)[4][2],
              "Gr\xC3\xB6\xC3\x9F"
              "e \xE6\x97\xA5");
}

// Each device gets its own label and note from the book, whatever else the book holds:
// entries seen but never labelled, and devices the book has never met.
TEST(DeviceOutput, JsonAndCsvShowEachDevicesLabelAndNote) {
    // Covers each case a device can be in: index 1 has both texts, 3 only a label, 0 an entry
    // without either, 2 and 4 no entry. The address ending in 9 is in the book but not in the
    // list, and must not shift the others.
    DeviceBook book;
    book.setLabel(kDevices[3].mac, "Rack 4");
    book.setNote(kDevices[1].mac, "spare");
    book.setLabel(kDevices[1].mac, "Hall");
    book.recordSeen(kDevices[0], 1000, "");
    book.setLabel({0x02, 0x5A, 0, 0, 0, 9}, "not listed");
    std::ostringstream json, csv;
    writeDevices(json, kDevices, OutputFormat::Json, CsvCells::FormulaGuarded, &book);
    writeDevices(csv, kDevices, OutputFormat::Csv, CsvCells::FormulaGuarded, &book);

    const auto parsed = nlohmann::json::parse(json.str());
    const auto rows = test::readCsvStrictly(csv.str());
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), kDevices.size() + 1);
    // Looked up by heading, so the test does not depend on the column's position. A missing
    // heading gives the row's size, which the check below turns into a failure.
    const std::size_t labelColumn =
        std::find((*rows)[0].begin(), (*rows)[0].end(), "label") - (*rows)[0].begin();
    ASSERT_LT(labelColumn, (*rows)[0].size());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"", ""}, {"Hall", "spare"}, {"", ""}, {"Rack 4", ""}, {"", ""}};
    for (std::size_t i = 0; i < kDevices.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parsed[i]["label"], expected[i].first);
        EXPECT_EQ(parsed[i]["note"], expected[i].second);
        EXPECT_EQ((*rows)[i + 1][labelColumn], expected[i].first);
    }
}

// Line ends aside, nothing below a blank, no DEL and no C1 control reaches a terminal.
void expectNoRawControls(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Plain char may be signed; without the cast a UTF-8 byte such as C3 would be negative and
        // count as below 0x20.
        const auto byte = static_cast<unsigned char>(text[i]);
        // A carriage return passes only directly before a line feed; alone it could move a
        // terminal's cursor back over the line.
        if (text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            continue;
        EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "raw byte " << int(byte) << " at " << i;
    }
}

TEST(DeviceOutput, EveryFormatKeepsControlCharactersVisible) {
    for (OutputFormat format : {OutputFormat::Table, OutputFormat::Json, OutputFormat::Csv}) {
        // Five devices give 6 line feeds in the table and in CSV, and 7 in JSON, where each
        // bracket has its own line.
        const std::string text = written(kDevices, format);
        expectNoRawControls(text);
        // One line per device plus the heading (JSON: the brackets): no name breaks a line.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
                  long(kDevices.size()) + 1 + (format == OutputFormat::Json));
    }
    for (const CsvCells cells : {CsvCells::FormulaGuarded, CsvCells::Raw})
        EXPECT_NE(written(kDevices, OutputFormat::Csv, cells).find("esc\\x1B[2J del\\x7F"),
                  std::string::npos);
    // --raw-cells: formula-like names without the leading ', still without raw controls.
    const std::vector<DeviceRecord> formulas = {testDevice(1, "127.1.0.1", "=1+1\x1B", 1)};
    // The comma in the searched text pins the quote mark to the start of the cell. Raw drops only
    // that mark: ESC still comes out as \x1B.
    EXPECT_NE(written(formulas, OutputFormat::Csv).find(",'=1+1\\x1B,"), std::string::npos);
    EXPECT_NE(written(formulas, OutputFormat::Csv, CsvCells::Raw).find(",=1+1\\x1B,"),
              std::string::npos);
}

TEST(DeviceOutput, TheTableAlignsItsColumnsByCharactersNotBytes) {
    std::istringstream table(written(kDevices, OutputFormat::Table));
    std::string heading, line;
    std::getline(table, heading);
    EXPECT_EQ(heading.rfind("IP address", 0), 0u);
    const std::size_t productColumn = heading.find("Product");
    ASSERT_NE(productColumn, std::string::npos);
    for (std::size_t row = 1; std::getline(table, line); ++row) {
        // The two blanks before the product are part of the match, so the product itself starts at
        // at + 2.
        const std::size_t at = line.find("  Kestrel 2");
        if (at == std::string::npos) continue;
        // The row of the non-ASCII name: its product starts in the heading's column.
        std::size_t characters = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each character
        // counts once. The name here is 11 bytes but 7 characters; padding by bytes would put its
        // product 4 columns too far left.
        for (std::size_t i = 0; i < at + 2; ++i)
            characters += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
        EXPECT_EQ(characters, productColumn);
        return;
    }
    // Reached only when no row matched; without it the test would pass having compared nothing.
    ADD_FAILURE() << "no row shows the product Kestrel 2";
}

}  // namespace
}  // namespace zelk::cli
