// Device texts (names, messages) are data from the network: any bytes. These turn them into
// valid UTF-8 and escape them for each output, so that no control character reaches a
// terminal raw and every format reads back as the device sent it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelk {

// Valid UTF-8 as the window shows it: each byte that starts no valid sequence becomes U+FFFD.
std::string toValidUtf8(std::string_view bytes);
// For a terminal: every control character (C0, DEL, C1) and the backslash as a visible
// escape (\n, \t, \x1B, \u0085, \\); the rest as it is. The input is valid UTF-8.
std::string visibleText(std::string_view utf8);
// Columns the text takes on a terminal: one per code point (wide characters count as one).
std::size_t displayWidth(std::string_view utf8);
// A JSON string literal, quotes included. Control characters, DEL, the C1 range and the
// line and paragraph separators are \u escapes, so the output is safe on a terminal too.
std::string jsonString(std::string_view utf8);
// One RFC 4180 field: quoted when it holds a comma, quote, CR or LF or begins or ends with a
// blank, quotes doubled. With
// forTerminal the control characters are made visible first (the data is then for reading).
std::string csvField(std::string_view utf8, bool forTerminal);

// The same appended to out, from any bytes (made valid UTF-8 as toValidUtf8 does), with no
// allocation once out has room: for lists of many devices.
void appendJsonString(std::string& out, std::string_view bytes);
void appendCsvField(std::string& out, std::string_view bytes, bool forTerminal);

}  // namespace zelk
