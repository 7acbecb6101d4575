#include "export/safe_text.h"

namespace zelk {

bool mustEscape(char32_t point) {
    if (point < 0x20 || point == 0x7F || (point >= 0x80 && point < 0xA0)) return true;
    switch (point) {
        case 0x061C:  // Arabic letter mark
        case 0x180E:  // Mongolian vowel separator (zero width)
        case 0x2028:  // line separator
        case 0x2029:  // paragraph separator
        case 0xFEFF:  // zero-width no-break space, byte order mark
            return true;
        default:
            break;
    }
    return (point >= 0x200B && point <= 0x200F) ||  // zero-width space, joiners, LRM, RLM
           (point >= 0x202A && point <= 0x202E) ||  // embeddings and overrides
           (point >= 0x2060 && point <= 0x2064) ||  // word joiner, invisible operators
           (point >= 0x2066 && point <= 0x2069);    // isolates
}

bool startsLikeFormula(std::string_view text) {
    return !text.empty() &&
           std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

}  // namespace zelk
