#include "platform/cstring.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/resources.h"

namespace zelk {
namespace detail {
namespace {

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

// One conversion with its own argument; the spec has no length modifier of its own.
void appendOne(std::string& out, const std::string& spec, char conversion, const FormatArg& arg) {
    std::string f = spec;
    char buffer[512];
    int n = 0;
    switch (conversion) {
        case 'd':
        case 'i': {
            long long v = std::holds_alternative<long long>(arg)
                              ? std::get<long long>(arg)
                              : static_cast<long long>(std::get<unsigned long long>(arg));
            f += "ll";
            f += conversion;
            n = std::snprintf(buffer, sizeof buffer, f.c_str(), v);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            unsigned long long v = std::holds_alternative<unsigned long long>(arg)
                                       ? std::get<unsigned long long>(arg)
                                       : static_cast<unsigned long long>(std::get<long long>(arg));
            // Narrower arguments print as their own width would (-1 as %u is 4294967295).
            if (std::holds_alternative<long long>(arg) && std::get<long long>(arg) < 0 &&
                std::get<long long>(arg) >= INT32_MIN)
                v &= 0xFFFFFFFFull;
            f += "ll";
            f += conversion;
            n = std::snprintf(buffer, sizeof buffer, f.c_str(), v);
            break;
        }
        case 'c': {
            int v = std::holds_alternative<long long>(arg)
                        ? static_cast<int>(std::get<long long>(arg))
                        : static_cast<int>(std::get<unsigned long long>(arg));
            f += 'c';
            n = std::snprintf(buffer, sizeof buffer, f.c_str(), v);
            break;
        }
        case 's': {
            const char* v = std::get<const char*>(arg);
            if (!v) v = "(null)";
            f += 's';
            // Texts may be long: measure first rather than cut them.
            int need = std::snprintf(nullptr, 0, f.c_str(), v);
            if (need < 0) return;
            std::string piece(static_cast<std::size_t>(need) + 1, '\0');
            std::snprintf(piece.data(), piece.size(), f.c_str(), v);
            piece.resize(static_cast<std::size_t>(need));
            out += piece;
            return;
        }
        case 'p': {
            const void* v = std::holds_alternative<const void*>(arg)
                                ? std::get<const void*>(arg)
                                : static_cast<const void*>(std::get<const char*>(arg));
            f += 'p';
            n = std::snprintf(buffer, sizeof buffer, f.c_str(), v);
            break;
        }
        default: {
            f += conversion;
            n = std::snprintf(buffer, sizeof buffer, f.c_str(), std::get<double>(arg));
            break;
        }
    }
    if (n > 0) out.append(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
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
        bool usable = conversion && std::strchr("diuxXocfFeEgGaAsp", conversion) &&
                      !(*p >= '0' && *p <= '9') && next < args.size() &&
                      fits(args[next], conversion);
        if (!usable) {
            // Written out as it stands; the argument, if any, is left for the next one.
            if (conversion) ++p;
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
    m_text = loadString(id).str();
    return hasString(id);
}

}  // namespace zelk
