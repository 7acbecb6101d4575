// Device texts (names, messages) are data from the network: any bytes. These turn them into
// valid UTF-8 and escape them for each output by the one rule of export/safe_text.h, so
// that nothing that acts instead of showing leaves the program raw.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "export/safe_text.h"

namespace zelk {

// Valid UTF-8 as the window shows it: each byte that starts no valid sequence becomes U+FFFD.
std::string toValidUtf8(std::string_view bytes);
// The visible form: every character of the rule (controls, bidirectional controls,
// zero-width characters, line and paragraph separators) and the backslash as a visible
// escape (\n, \t, \x1B, \u202E, \\); the rest as it is. The input is valid UTF-8.
std::string visibleText(std::string_view utf8);
// Columns the text takes on a terminal: one per code point (wide characters count as one).
std::size_t displayWidth(std::string_view utf8);
// A JSON string literal, quotes included. The characters of the rule are \u escapes, so the
// output is safe on a terminal too and reads back as it came.
std::string jsonString(std::string_view utf8);
// One RFC 4180 field of the visible form, with the leading ' of a formula-like text unless
// cells is Raw: quoted when it holds a comma or quote or begins or ends with a blank, quotes
// doubled.
std::string csvField(std::string_view utf8, CsvCells cells = CsvCells::FormulaGuarded);

// The same appended to out, from any bytes (made valid UTF-8 as toValidUtf8 does), with no
// allocation once out has room: for lists of many devices.
void appendJsonString(std::string& out, std::string_view bytes);
void appendCsvField(std::string& out, std::string_view bytes,
                    CsvCells cells = CsvCells::FormulaGuarded);

}  // namespace zelk
