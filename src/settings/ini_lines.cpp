/*
 * Splits INI text into lines that are views into it, and decides which of them hold a given key.
 * The byte order mark and then each line's text and ending add up to the input again, which lets a
 * writer copy the lines it does not change. Each line is classified as it is cut, with the current
 * section carried from one to the next, so the key match needs nothing but the line itself.
 */
#include "settings/ini_lines.h"

namespace zelk {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isGeneral(std::string_view section) {
    return section.empty() || section == "General" || section == "%General";
}

// The group a header names: Qt writes a group called General as %General.
std::string_view groupOf(std::string_view section) {
    return section == "%General" ? std::string_view("General") : section;
}

// section is the caller's running section: a header changes it for the lines that follow, an entry
// copies it, and a comment or blank line leaves it alone.
void classify(IniLine& line, std::string_view& section) {
    const std::string_view trimmed = trimmedBlanks(line.text);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return;
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
        section = trimmed.substr(1, trimmed.size() - 2);
        line.kind = IniLine::Kind::Header;
        line.section = section;
        return;
    }
    const std::size_t equals = line.text.find('=');
    if (equals == std::string_view::npos) return;
    line.kind = IniLine::Kind::Entry;
    line.section = section;
    line.key = trimmedBlanks(line.text.substr(0, equals));
    line.value = line.text.substr(equals + 1);
}

}  // namespace

std::string_view trimmedBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

IniText splitIniLines(std::string_view content) {
    IniText result;
    if (content.starts_with(kByteOrderMark)) {
        result.byteOrderMark = content.substr(0, kByteOrderMark.size());
        content.remove_prefix(kByteOrderMark.size());
    }
    std::string_view section;
    while (!content.empty()) {
        IniLine line;
        const std::size_t feed = content.find('\n');
        std::size_t end = feed == std::string_view::npos ? content.size() : feed;
        const std::size_t next = feed == std::string_view::npos ? content.size() : feed + 1;
        // For "a=1\r\n" the feed is at 4, end steps back to 3 and next is 5, so text is "a=1" and
        // ending "\r\n". A '\r' without a feed stays in the text.
        if (feed != std::string_view::npos && end > 0 && content[end - 1] == '\r') --end;
        line.text = content.substr(0, end);
        line.ending = content.substr(end, next - end);
        classify(line, section);
        result.lines.push_back(line);
        content.remove_prefix(next);
    }
    return result;
}

bool namesKey(const IniLine& line, const SettingKey& key) {
    if (line.kind != IniLine::Kind::Entry) return false;
    if (groupOf(line.section) == key.section && line.key == key.name) return true;
    if (!isGeneral(line.section)) return false;
    const std::string_view spelled = line.key;
    // The size is compared first: it puts the separator's index inside spelled and keeps the two
    // names from overlapping. Discovery/Requests is 9 + 1 + 8 = 18 characters.
    return spelled.size() == key.section.size() + 1 + key.name.size() &&
           spelled.starts_with(key.section) && spelled.ends_with(key.name) &&
           (spelled[key.section.size()] == '/' || spelled[key.section.size()] == '\\');
}

std::string sectionHeader(const SettingKey& key) {
    const std::string_view spelled = key.section == "General" ? "%General" : key.section;
    return "[" + std::string(spelled) + "]";
}

}  // namespace zelk
