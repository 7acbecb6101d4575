#include "export/device_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/csv_reader.h"

namespace zelk {
namespace {

// True when no byte of text is a C0 control, DEL, or the UTF-8 form of a C1 control.
bool safeOnATerminal(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return false;
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            return false;
    }
    return true;
}

// Texts as devices may send them (once made valid UTF-8).
const char* const kHardTexts[] = {
    "Hall",
    "Comma, Inc.",
    "Say \"hi\"",
    "two\nlines",
    "cr\r\nlf",
    "tab\there",
    "bell\x07 and \x1B[31mred",
    "del\x7F",
    "c1 \xC2\x9B"
    "2J csi",
    "Gr\xC3\xB6\xC3\x9F"
    "e \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC",
    "line\xE2\x80\xA8sep",
    " edge blanks ",
    "back\\slash",
    "",
};

TEST(DeviceText, InvalidBytesBecomeReplacementCharacters) {
    struct Case {
        std::string in, out;
    };
    const std::string r = "\xEF\xBF\xBD";
    for (const Case& c : {Case{"plain", "plain"}, Case{"caf\xC3\xA9", "caf\xC3\xA9"},
                          Case{"caf\xE9", "caf" + r},                     // Latin-1
                          Case{"\xC0\xAF", r + r},                        // overlong
                          Case{"\xED\xA0\x80", r + r + r},                // surrogate
                          Case{"\xF4\x90\x80\x80", r + r + r + r},        // past U+10FFFF
                          Case{"\xE2\x9C", r + r},                        // cut short
                          Case{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}})  // outside the BMP
        EXPECT_EQ(toValidUtf8(c.in), c.out) << c.in;
}

// The appenders take a device's raw bytes: the same text as making them valid first.
TEST(DeviceText, AppendersOfRawBytesWriteWhatTheirValidFormGives) {
    for (const std::string raw : {"caf\xE9", "\xC0\xAF, x", "esc\x1B \xE2\x9C", " q\"\xFF"}) {
        const std::string valid = toValidUtf8(raw);
        std::string json = "[";
        appendJsonString(json, raw);
        EXPECT_EQ(json, "[" + jsonString(valid)) << raw;
        for (const bool terminal : {false, true}) {
            std::string csv = "x,";
            appendCsvField(csv, raw, terminal);
            EXPECT_EQ(csv, "x," + csvField(valid, terminal)) << raw;
            EXPECT_EQ(csvField(valid, terminal).find('\xFF'), std::string::npos);
        }
    }
}

TEST(DeviceText, VisibleTextEscapesEveryControlCharacter) {
    EXPECT_EQ(visibleText("a\nb\tc\\d\x1B[0m\x7F\xC2\x85"), "a\\nb\\tc\\\\d\\x1B[0m\\x7F\\u0085");
    for (const char* text : kHardTexts) {
        const std::string shown = visibleText(toValidUtf8(text));
        EXPECT_TRUE(safeOnATerminal(shown)) << shown;
    }
    EXPECT_EQ(displayWidth("Gr\xC3\xB6\xC3\x9F"
                           "e"),
              5u);
}

TEST(DeviceText, JsonStringsReadBackExactlyAndAreSafeOnATerminal) {
    for (const char* text : kHardTexts) {
        const std::string literal = jsonString(text);
        EXPECT_TRUE(safeOnATerminal(literal)) << literal;
        EXPECT_EQ(nlohmann::json::parse(literal).get<std::string>(), text) << literal;
    }
}

TEST(DeviceText, CsvFieldsReadBackExactlyThroughAStrictReader) {
    std::string line;
    for (const char* text : kHardTexts) line += csvField(text, false) + ",";
    line += "end\r\n";
    const auto rows = test::readCsvStrictly(line);
    ASSERT_TRUE(rows) << line;
    ASSERT_EQ(rows->size(), 1u);
    const auto& fields = rows->front();
    ASSERT_EQ(fields.size(), std::size(kHardTexts) + 1);
    for (std::size_t i = 0; i < std::size(kHardTexts); ++i) EXPECT_EQ(fields[i], kHardTexts[i]);

    for (const char* text : kHardTexts)
        EXPECT_TRUE(safeOnATerminal(csvField(toValidUtf8(text), true))) << text;
}

}  // namespace
}  // namespace zelk
