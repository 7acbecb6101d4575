// The settings file's text as lines, the one reading of it that finding a key and writing
// one both use, so the writer changes exactly the lines the reader takes.
//
// The file is INI as Qt's settings class writes it: [Section] headers (the group General
// spelled [%General]), Key=Value lines, ';' and '#' comments. A key of group G is the line
// G's key in section [G] or [%G], or G/Key or G\Key in the general section (no header yet,
// [General] or [%General]); the last such line counts. A UTF-8 byte order mark before the
// first line is skipped (and kept when the file is written).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/setting_keys.h"

namespace zelk {

struct IniLine {
    enum class Kind { Other, Header, Entry };
    Kind kind = Kind::Other;
    std::string_view text;     // without its line ending
    std::string_view ending;   // "\n", "\r\n", or empty for a last line without one
    std::string_view section;  // Header: its name; Entry: the section it stands in
    std::string_view key;      // Entry: the text before '=', trimmed
    std::string_view value;    // Entry: everything after the first '=', untrimmed
};

struct IniText {
    std::string_view byteOrderMark;  // the skipped mark, or empty
    std::vector<IniLine> lines;
};

// Views into content, which must outlive the result.
IniText splitIniLines(std::string_view content);
bool namesKey(const IniLine& line, const SettingKey& key);
// The header that starts key's own section, as written: "[%General]", "[Device]".
std::string sectionHeader(const SettingKey& key);
// Spaces and tabs off both ends.
std::string_view trimmedBlanks(std::string_view text);

}  // namespace zelk
