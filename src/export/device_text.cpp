#include "export/device_text.h"

#include <cstdint>
#include <cstdio>

#include "export/safe_text.h"

namespace zelk {
namespace {

// The length of the valid UTF-8 sequence at the start of text and its code point; 0 when
// the first byte starts none (overlong forms, surrogates and values past U+10FFFF included).
std::size_t validSequence(std::string_view text, char32_t& point) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t first = byte(0);
    if (first < 0x80) {
        point = first;
        return 1;
    }
    std::size_t length;
    char32_t min;
    if ((first & 0xE0) == 0xC0) {
        length = 2, point = first & 0x1F, min = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, point = first & 0x0F, min = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, point = first & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(i) & 0x3F);
    }
    if (point < min || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

void appendEscape(std::string& out, const char* format, unsigned value) {
    char text[12];
    std::snprintf(text, sizeof text, format, value);
    out += text;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Calls visit(sequence, point) for each code point; a byte that starts no valid sequence
// comes as U+FFFD, as toValidUtf8 makes it.
template <typename Visit>
void forEachPoint(std::string_view bytes, Visit visit) {
    while (!bytes.empty()) {
        char32_t point = 0;
        const std::size_t length = validSequence(bytes, point);
        if (length == 0) {
            visit(kReplacement, 0xFFFD);
            bytes.remove_prefix(1);
        } else {
            visit(bytes.substr(0, length), point);
            bytes.remove_prefix(length);
        }
    }
}

// The two-character escapes the visible form and JSON share; none for any other point.
const char* shortEscape(char32_t point) {
    switch (point) {
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        case '\\':
            return "\\\\";
        default:
            return nullptr;
    }
}

void appendValidUtf8(std::string& out, std::string_view bytes) {
    forEachPoint(bytes, [&](std::string_view sequence, char32_t) { out.append(sequence); });
}

// visibleText of any bytes, made valid first.
void appendVisibleText(std::string& out, std::string_view bytes) {
    forEachPoint(bytes, [&](std::string_view sequence, char32_t point) {
        if (const char* escape = shortEscape(point)) {
            out += escape;
            return;
        }
        if (point < 0x80 && mustEscape(point))
            appendEscape(out, "\\x%02X", static_cast<unsigned>(point));
        else if (mustEscape(point))
            appendEscape(out, "\\u%04X", static_cast<unsigned>(point));
        else
            out.append(sequence);
    });
}

}  // namespace

std::string toValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    appendValidUtf8(out, bytes);
    return out;
}

std::string visibleText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    appendVisibleText(out, utf8);
    return out;
}

std::size_t displayWidth(std::string_view utf8) {
    std::size_t width = 0;
    forEachPoint(utf8, [&](std::string_view, char32_t) { ++width; });
    return width;
}

std::string jsonString(std::string_view utf8) {
    std::string out;
    appendJsonString(out, utf8);
    return out;
}

void appendJsonString(std::string& out, std::string_view bytes) {
    out += '"';
    const auto escaped = [&](std::string_view sequence, char32_t point) {
        if (const char* escape = point == '"' ? "\\\"" : shortEscape(point)) {
            out += escape;
            return;
        }
        if (mustEscape(point))
            appendEscape(out, "\\u%04x", static_cast<unsigned>(point));
        else
            out.append(sequence);
    };
    while (!bytes.empty()) {
        // Printable ASCII other than the quote and the backslash stands as it is: a run of it
        // is appended at once, and only the rest is looked at a code point at a time.
        std::size_t plain = 0;
        while (plain < bytes.size() && bytes[plain] >= 0x20 && bytes[plain] < 0x7F &&
               bytes[plain] != '"' && bytes[plain] != '\\')
            ++plain;
        out.append(bytes.data(), plain);
        bytes.remove_prefix(plain);
        if (bytes.empty()) break;
        char32_t point = 0;
        const std::size_t length = validSequence(bytes, point);
        if (length == 0) {
            escaped(kReplacement, 0xFFFD);
            bytes.remove_prefix(1);
        } else {
            escaped(bytes.substr(0, length), point);
            bytes.remove_prefix(length);
        }
    }
    out += '"';
}

std::string csvField(std::string_view utf8, CsvCells cells) {
    std::string out;
    appendCsvField(out, utf8, cells);
    return out;
}

void appendCsvField(std::string& out, std::string_view bytes, CsvCells cells) {
    // One text per thread, kept: a field needs its whole text before it can be quoted.
    thread_local std::string text;
    text.clear();
    if (cells == CsvCells::FormulaGuarded && startsLikeFormula(bytes)) text += '\'';
    appendVisibleText(text, bytes);
    // Edge blanks are quoted too: many readers trim them from a bare field. The visible
    // form holds no CR, LF or tab.
    const bool edgeBlank = !text.empty() && (text.front() == ' ' || text.back() == ' ');
    if (!edgeBlank && text.find_first_of(",\"") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace zelk
