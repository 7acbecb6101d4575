// Reading one key of the settings file exactly as the user wrote it, and writing one key
// without touching any other byte.
//
// Qt's settings reader would split a value at commas, cut it at a semicolon, drop its
// surrounding spaces even when quoted and replace bytes that are not UTF-8, so values are
// read from the file's own text instead:
//   Key=pa;ss,word     everything after '=' to the line's end, both ends trimmed
//   Key="  pad  "      between double quotes, spaces kept; \" is a quote and \\ a backslash
// A value that cannot be read exactly (bytes that are not UTF-8, a control character, a
// quote that is not closed, any other backslash sequence inside quotes), or a file that
// exists but cannot be read (no permission, a folder in its place), is Unreadable: nothing
// may be done in its name, and the caller says why.
//
// A write replaces the file whole or not at all: the new text goes to a temporary file
// beside it, every write is checked, the data is synced, and only then is it renamed over
// the old one, so a full disk or a crash leaves the old file byte for byte. Folders it makes
// are 0700 and a new file 0600 (it may hold the device password); an existing file keeps
// its mode, and a symbolic link is followed to the file it names.
//
// Threads: any; the file is read afresh at each call. No Qt.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "settings/setting_keys.h"

namespace zelk {

enum class SettingProblem {
    None,
    FileUnreadable,  // detail: the system's reason
    FolderInPlace,   // a folder stands where the file belongs
    NotUtf8,
    ControlCharacter,
    TextAfterQuote,
    BadEscape,
    UnclosedQuote,
};

struct SettingValue {
    enum class State {
        Absent,      // no key (or no file): value is the key's default
        Exact,       // value holds the bytes as written
        Unreadable,  // problem says why; nothing may be done in its name
    };
    State state = State::Absent;
    std::string value;
    SettingProblem problem = SettingProblem::None;
    std::string detail;  // FileUnreadable: the system's reason (strerror)
};

SettingValue readSetting(const SettingKey& key, const std::filesystem::path& file);
SettingValue readSetting(const SettingKey& key);  // the user's settings file

// The translation context of the templates below.
inline constexpr char kSettingProblemContext[] = "zelk::SettingProblem";
// The problem as a clause that completes "... because ...", in English with %1 where the
// detail goes: marked for translation, so the window can show it in the user's language.
const char* settingProblemTemplate(SettingProblem problem);
// The English clause with its detail filled in (zelkctl's messages).
std::string settingProblemText(const SettingValue& value);

// value is written as it is (a number, a name); one without a line break. False, with the
// reason in error, when the file cannot be read or replaced; the old file is then unchanged.
bool writeSetting(const SettingKey& key, std::string_view value, const std::filesystem::path& file,
                  std::string& error);
bool writeSetting(const SettingKey& key, std::string_view value, std::string& error);

// An integer setting's value in [minimum, maximum]; the default when absent, unreadable or
// out of range.
long long readIntegerSetting(const SettingKey& key, long long minimum, long long maximum,
                             const std::filesystem::path& file);
long long readIntegerSetting(const SettingKey& key, long long minimum, long long maximum);

}  // namespace zelk
