/*
 * Checks the functions that turn what a device sent into text fit to show, a JSON literal or a CSV
 * cell. Two tables feed several tests: the hard texts go through each of those three forms, and a
 * predicate built on the acting sequences judges whether anything that acts is left in the result.
 * Small tables of exact pairs pin the escapes themselves, so a form that merely dropped characters
 * would fail too. JSON and CSV are also read back by a parser and compared with what went in.
 */
#include "export/device_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/csv_reader.h"

namespace zelk {
namespace {

// The UTF-8 forms of the characters that act instead of showing, beyond C0, DEL and C1:
// bidirectional controls, zero-width characters, line and paragraph separators.
const char* const kActingSequences[] = {
    "\xD8\x9C",                                                      // U+061C
    "\xE2\x80\x8B", "\xE2\x80\x8C", "\xE2\x80\x8D", "\xE2\x80\x8E",  // U+200B..200E
    "\xE2\x80\x8F", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAA",  // U+200F, 2028..202A
    "\xE2\x80\xAB", "\xE2\x80\xAC", "\xE2\x80\xAD", "\xE2\x80\xAE",  // U+202B..202E
    "\xE2\x81\xA0", "\xE2\x81\xA6", "\xE2\x81\xA7", "\xE2\x81\xA8",  // U+2060, 2066..2068
    "\xE2\x81\xA9", "\xEF\xBB\xBF",                                  // U+2069, FEFF
};

// True when no byte of text is a C0 control or DEL, and it holds no C1 control nor any of
// the acting sequences above.
bool showsAsItReads(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and fall below 0x20, so
        // without the cast every accented letter would count as a control.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return false;
        // In UTF-8 the C1 controls are C2 80 to C2 9F: C2 9B is caught here, while C2 A0 and C3 B6
        // pass. Without the check on i + 1, a C2 in last place would be paired with the string's
        // terminating zero and count as a control.
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            return false;
    }
    for (const char* sequence : kActingSequences)
        if (text.find(sequence) != std::string::npos) return false;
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
    "osc \x1B]0;title\x07 end",
    "back\bspace",
    "del\x7F",
    "c1 \xC2\x9B"
    "2J csi",
    "Gr\xC3\xB6\xC3\x9F"
    "e \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC",
    "line\xE2\x80\xA8sep para\xE2\x80\xA9sep",
    "Good \xE2\x80\xAE"
    "1gpj.exe",
    "rtl \xE2\x80\xAB"
    "embedding\xE2\x80\xAC",
    "zero\xE2\x80\x8Bwidth \xEF\xBB\xBF"
    "bom \xE2\x81\xA6isolate\xE2\x81\xA9",
    "=HYPERLINK(\"http://x\",\"y\")",
    "+1+1",
    "-2",
    "@SUM(1+1)",
    "\tlead",
    "\rlead",
    " edge blanks ",
    "back\\slash",
    "",
};

TEST(DeviceText, InvalidBytesBecomeReplacementCharacters) {
    struct Case {
        std::string in, out;
    };
    // U+FFFD in UTF-8. The cases expect one for each byte that cannot be decoded, not one for each
    // broken sequence: ED A0 80 gives three, the cut-short E2 9C gives two.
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
        // The output starts with text already in it, so an appender that cleared or overwrote its
        // target would fail.
        std::string json = "[";
        appendJsonString(json, raw);
        EXPECT_EQ(json, "[" + jsonString(valid)) << raw;
        for (const CsvCells cells : {CsvCells::FormulaGuarded, CsvCells::Raw}) {
            std::string csv = "x,";
            appendCsvField(csv, raw, cells);
            EXPECT_EQ(csv, "x," + csvField(valid, cells)) << raw;
            // FF occurs nowhere in valid UTF-8, so finding it would mean that a raw byte came
            // through.
            EXPECT_EQ(csvField(valid, cells).find('\xFF'), std::string::npos);
        }
    }
}

TEST(DeviceText, TheVisibleFormEscapesEveryCharacterThatActs) {
    struct Case {
        const char* in;
        const char* shown;
    };
    const Case cases[] = {
        {"a\nb\tc\\d\x1B[0m\x7F\xC2\x85", "a\\nb\\tc\\\\d\\x1B[0m\\x7F\\u0085"},
        {"back\bspace", "back\\x08space"},
        {"Good \xE2\x80\xAE"
         "1gpj.exe",
         "Good \\u202E1gpj.exe"},
        {"\xE2\x80\xAB"
         "rtl\xE2\x80\xAC",
         "\\u202Brtl\\u202C"},
        {"zero\xE2\x80\x8Bwidth\xE2\x80\x8D", "zero\\u200Bwidth\\u200D"},
        {"\xEF\xBB\xBF"
         "bom \xD8\x9C \xE2\x81\xA6",
         "\\uFEFFbom \\u061C \\u2066"},
        {"line\xE2\x80\xA8para\xE2\x80\xA9", "line\\u2028para\\u2029"},
        {"Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x9C\x93",
         "Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x9C\x93"},  // everything else as it is
    };
    for (const Case& c : cases) EXPECT_EQ(visibleText(c.in), c.shown) << c.in;
    for (const char* text : kHardTexts) {
        const std::string shown = visibleText(toValidUtf8(text));
        EXPECT_TRUE(showsAsItReads(shown)) << shown;
    }
    // Seven bytes but five characters: the width counts columns, and the two letters of two bytes
    // each take one.
    EXPECT_EQ(displayWidth("Gr\xC3\xB6\xC3\x9F"
                           "e"),
              5u);
}

TEST(DeviceText, JsonStringsReadBackExactlyAndShowAsTheyRead) {
    for (const char* text : kHardTexts) {
        const std::string literal = jsonString(text);
        EXPECT_TRUE(showsAsItReads(literal)) << literal;
        // Together with the check above, this forces acting characters to be written as escapes:
        // left raw they would fail there, dropped they would fail here.
        EXPECT_EQ(nlohmann::json::parse(literal).get<std::string>(), text) << literal;
    }
    EXPECT_EQ(jsonString("Good \xE2\x80\xAE"
                         "1"),
              "\"Good \\u202e1\"");
}

// Read back with libcsv, every cell is the visible form; formula-like ones lead with '.
TEST(DeviceText, CsvCellsReadBackAsTheVisibleFormWithFormulasGuarded) {
    // Judged on the device's own text, not on its escaped form: a leading tab is shown as a
    // backslash and t, yet the cell is still guarded. The empty test comes first because text[0]
    // of an empty view is undefined.
    const auto formulaLike = [](std::string_view text) {
        return !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string::npos;
    };
    for (const CsvCells cells : {CsvCells::FormulaGuarded, CsvCells::Raw}) {
        std::string line;
        // Each cell brings its own comma, so the closing "end" is one more field, which is why the
        // count below is the number of texts plus one.
        for (const char* text : kHardTexts) line += csvField(text, cells) + ",";
        line += "end\r\n";
        // The record's own CR LF are control characters and are cut off before the check.
        EXPECT_TRUE(showsAsItReads(line.substr(0, line.size() - 2))) << line;
        const auto rows = test::readCsvStrictly(line);
        ASSERT_TRUE(rows) << line;
        ASSERT_EQ(rows->size(), 1u);
        const auto& fields = rows->front();
        ASSERT_EQ(fields.size(), std::size(kHardTexts) + 1);
        for (std::size_t i = 0; i < std::size(kHardTexts); ++i) {
            const bool guarded = cells == CsvCells::FormulaGuarded && formulaLike(kHardTexts[i]);
            EXPECT_EQ(fields[i], (guarded ? "'" : "") + visibleText(kHardTexts[i])) << i;
        }
    }
    struct Case {
        const char* in;
        const char* cell;
    };
    // The apostrophe goes inside the quotes, and inner quotes are doubled. Only the first
    // character makes a formula, so a=b stays as it is. A line break is already escaped and needs
    // no quoting, while blanks at the edges do. Called without a mode, csvField guards.
    const Case exact[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+1+1", "'+1+1"},
        {"-2", "'-2"},
        {"@SUM(1+1)", "'@SUM(1+1)"},
        {"\tx", "'\\tx"},
        {"\rx", "'\\rx"},
        {"a=b", "a=b"},
        {"two\nlines", "two\\nlines"},
        {" q ", "\" q \""},
    };
    for (const Case& c : exact) EXPECT_EQ(csvField(c.in), c.cell) << c.in;
    EXPECT_EQ(csvField("=1+1", CsvCells::Raw), "=1+1");
}

}  // namespace
}  // namespace zelk
