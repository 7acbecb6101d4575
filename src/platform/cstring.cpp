/*
 * Renders printf-style formats with arguments whose kinds are known at run time, and loads texts
 * from the string table. formatWithArgs walks the format once, copying plain text and parsing
 * conversions; fits checks the next argument before appendOne takes it out of the variant, and
 * appendPrintf has snprintf write it. snprintf therefore sees only a rebuilt specification with a
 * value of the matching type, never the caller's whole format.
 */
#include "platform/cstring.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/resources.h"

namespace zelk {
namespace detail {
namespace {

// Must accept no kind that appendOne does not read for the same letter, or std::get there would
// throw. Signedness is not compared: both integer kinds fit, and appendOne converts.
bool fits(const FormatArg& arg, char conversion) {
    switch (conversion) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        case 'c':
            return std::holds_alternative<long long>(arg) ||
                   std::holds_alternative<unsigned long long>(arg);
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            return std::holds_alternative<double>(arg);
        case 's':
            return std::holds_alternative<const char*>(arg);
        case 'p':
            return std::holds_alternative<const void*>(arg) ||
                   std::holds_alternative<const char*>(arg);
        default:
            return false;
    }
}

template <typename T>
void appendPrintf(std::string& out, const std::string& format, T value) {
    // Measured first: widths and texts may be of any length.
    int need = std::snprintf(nullptr, 0, format.c_str(), value);
    // An error (negative) and an empty result (0) both append nothing.
    if (need <= 0) return;
    std::size_t at = out.size();
    // The extra byte is for the zero snprintf writes, and is cut off again below. Appending 123 to
    // "ab" grows the text to 6 and leaves it at 5.
    out.resize(at + static_cast<std::size_t>(need) + 1);
    std::snprintf(out.data() + at, static_cast<std::size_t>(need) + 1, format.c_str(), value);
    out.resize(at + static_cast<std::size_t>(need));
}

// One conversion with its own argument; spec holds flags, width and precision only.
void appendOne(std::string& out, std::string spec, char conversion, const FormatArg& arg) {
    switch (conversion) {
        case 'd':
        case 'i': {
            long long v = std::holds_alternative<long long>(arg)
                              ? std::get<long long>(arg)
                              : static_cast<long long>(std::get<unsigned long long>(arg));
            appendPrintf(out, spec + "ll" + conversion, v);
            return;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            unsigned long long v;
            if (std::holds_alternative<unsigned long long>(arg)) {
                v = std::get<unsigned long long>(arg);
            } else {
                // A value below INT32_MIN cannot have been an int, so it keeps all 64 bits.
                long long s = std::get<long long>(arg);
                // A negative int prints as its own width would (-1 as %u is 4294967295).
                v = (s < 0 && s >= INT32_MIN) ? static_cast<unsigned long long>(s) & 0xFFFFFFFFull
                                              : static_cast<unsigned long long>(s);
            }
            appendPrintf(out, spec + "ll" + conversion, v);
            return;
        }
        case 'c': {
            int v = std::holds_alternative<long long>(arg)
                        ? static_cast<int>(std::get<long long>(arg))
                        : static_cast<int>(std::get<unsigned long long>(arg));
            appendPrintf(out, spec + 'c', v);
            return;
        }
        case 's': {
            const char* v = std::get<const char*>(arg);
            // Passing null to %s is undefined in C, hence the substitute text.
            appendPrintf(out, spec + 's', v ? v : "(null)");
            return;
        }
        case 'p': {
            const void* v = std::holds_alternative<const void*>(arg)
                                ? std::get<const void*>(arg)
                                : static_cast<const void*>(std::get<const char*>(arg));
            appendPrintf(out, spec + 'p', v);
            return;
        }
        default:
            // Only the floating-point letters get here; a double needs no length modifier.
            appendPrintf(out, spec + conversion, std::get<double>(arg));
            return;
    }
}

}  // namespace

std::string formatWithArgs(const char* format, const std::vector<FormatArg>& args) {
    std::string out;
    if (!format) return out;
    std::size_t next = 0;
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        // flags, width, precision: digits only (a '*' width would take an argument).
        std::string spec = "%";
        while (*p && std::strchr("-+ #0", *p)) spec += *p++;
        int width = 0;
        // Stopping once the value reaches 1000 keeps it from overflowing, so at most four digits
        // are taken. In "%12345d" the width ends at 1234, the 5 is then no conversion letter, and
        // the whole sequence comes out as written.
        while (*p >= '0' && *p <= '9' && width < 1000)
            width = width * 10 + (*p - '0'), spec += *p++;
        if (*p == '.') {
            spec += *p++;
            int precision = 0;
            while (*p >= '0' && *p <= '9' && precision < 1000)
                precision = precision * 10 + (*p - '0'), spec += *p++;
        }
        // Length modifiers say nothing here: the argument carries its own type.
        while (*p && std::strchr("hlLqjzt", *p)) ++p;
        char conversion = *p;
        // The argument count is tested before args[next] is read. At the end of the format
        // conversion is zero, which makes this false and leaves p on the terminator.
        bool usable = conversion && std::strchr("diuxXocfFeEgGaAsp", conversion) &&
                      !(*p >= '0' && *p <= '9') && next < args.size() &&
                      fits(args[next], conversion);
        if (!usable) {
            // Written out as it stands; the argument, if any, is left for the next one.
            if (conversion) ++p;
            // Copies from the '%' on, flags and modifiers included: "%s %d" with the single
            // argument "a" gives "a %d".
            out.append(start, p);
            continue;
        }
        ++p;
        appendOne(out, spec, conversion, args[next++]);
    }
    return out;
}

}  // namespace detail

bool CString::LoadString(int id) {
    // The former text is replaced even when the id is unknown. An empty text does not show whether
    // the entry exists, so hasString decides the result.
    m_text = loadString(id).str();
    return hasString(id);
}

}  // namespace zelk
