/*
 * Reads and writes single keys in the text of the INI file. A read loads the whole file, splits it
 * into lines, takes the last one that names the key and decodes its value; a problem on the way
 * comes back as an Unreadable value with its cause. A write loads the file the same way, rebuilds
 * the text around the key's lines and hands it to replaceFileWhole. Both go through readFileText
 * and namesKey, so they agree on what counts as a missing file and on which lines belong to a key.
 */
#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

#include "files/whole_file_write.h"
#include "settings/ini_lines.h"
#include "settings/settings_path.h"

// lupdate collects the texts marked so; the window translates them at run time.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace zelk {
namespace {

struct FileText {
    bool exists = false;
    std::string content;
    SettingProblem problem = SettingProblem::None;
    std::string detail;
};

FileText unreadableFile(SettingProblem problem, int error) {
    return {
        true, {}, problem, problem == SettingProblem::FileUnreadable ? std::strerror(error) : ""};
}

// No file (or no folder for it) is an absent key; anything else that stops the reading is
// reported, never taken for an empty file.
FileText readFileText(const std::filesystem::path& file) {
    // Non-blocking, so that a FIFO in the file's place cannot stall the caller.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return unreadableFile(
            errno == EISDIR ? SettingProblem::FolderInPlace : SettingProblem::FileUnreadable,
            errno);
    }
    FileText text{true, {}, SettingProblem::None, {}};
    struct stat info {};
    // The type is taken from the open descriptor, so it is that of the very file read below. A
    // folder can be opened read-only without an error, which is why it is looked for here as well
    // as in errno above.
    if (::fstat(fd, &info) != 0) {
        text = unreadableFile(SettingProblem::FileUnreadable, errno);
    } else if (S_ISDIR(info.st_mode)) {
        text = unreadableFile(SettingProblem::FolderInPlace, EISDIR);
    } else if (!S_ISREG(info.st_mode)) {
        text = unreadableFile(SettingProblem::FileUnreadable, EINVAL);
    } else {
        char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                // Assigning the whole struct drops the part read so far, so half a file is not
                // taken for all of it. The break, unlike a return, lets the close below run.
                text = unreadableFile(SettingProblem::FileUnreadable, errno);
                break;
            }
            if (got == 0) break;
            text.content.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return text;
}

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or code points
// above U+10FFFF.
bool isUtf8(std::string_view text) {
    // Example: E2 82 AC has a lead for length 3 with the bits 2; the next two bytes add six bits
    // each, giving 0x82 and then 0x20AC.
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        char32_t point = lead;
        if (lead >= 0x80) {
            if (lead >= 0xC2 && lead <= 0xDF) {
                length = 2, point = lead & 0x1F;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                length = 3, point = lead & 0x0F;
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                length = 4, point = lead & 0x07;
            } else {
                return false;
            }
            if (i + length > text.size()) return false;
            for (std::size_t k = 1; k < length; ++k) {
                const auto next = static_cast<unsigned char>(text[i + k]);
                if ((next & 0xC0) != 0x80) return false;
                point = (point << 6) | (next & 0x3F);
            }
            // The leads alone do not rule these out: E0 80 80 gives 0, below the 0x800 where
            // three-byte forms start, ED A0 80 gives the surrogate 0xD800 and F4 90 80 80 gives
            // 0x110000.
            if ((length == 3 && point < 0x800) || (length == 4 && point < 0x10000) ||
                (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)
                return false;
        }
        i += length;
    }
    return true;
}

SettingValue unreadableValue(SettingProblem problem) {
    return {SettingValue::State::Unreadable, {}, problem, {}};
}

// The value's text, as written after '=', to the bytes it stands for.
SettingValue decodeValue(std::string_view written) {
    // Both checks run on the raw text, before trimming and unquoting, so they hold inside and
    // outside quotes alike.
    if (!isUtf8(written)) return unreadableValue(SettingProblem::NotUtf8);
    for (const char c : written) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F)
            return unreadableValue(SettingProblem::ControlCharacter);
    }
    const std::string_view text = trimmedBlanks(written);
    // Without a leading quote the text is literal: backslashes and later quotes stay as they are.
    if (!text.starts_with('"')) return {SettingValue::State::Exact, std::string(text), {}, {}};

    std::string value;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        // The first unescaped quote must be the last character: "a" gives a, "" gives an exact
        // empty value, and "a"b is refused.
        if (c == '"') {
            if (i != text.size() - 1) return unreadableValue(SettingProblem::TextAfterQuote);
            return {SettingValue::State::Exact, value, {}, {}};
        }
        if (c == '\\') {
            // At the end of the text next becomes NUL, which is neither escape, so a final
            // backslash is a BadEscape and not an UnclosedQuote.
            const char next = i + 1 < text.size() ? text[i + 1] : '\0';
            if (next != '"' && next != '\\') return unreadableValue(SettingProblem::BadEscape);
            value += next;
            ++i;
            continue;
        }
        value += c;
    }
    return unreadableValue(SettingProblem::UnclosedQuote);
}

// A link (a dotfile manager's, say) is written through, not replaced by a plain file.
std::filesystem::path writtenPath(const std::filesystem::path& file) {
    // A rename acts on the name itself and not on what a link there points to, so the target's
    // path has to be worked out before the write.
    std::error_code error;
    if (std::filesystem::is_symlink(file, error)) {
        const auto target = std::filesystem::weakly_canonical(file, error);
        if (!error) return target;
    }
    return file;
}

// Lines and endings go into two parallel vectors, are changed there and joined at the end. An
// insertion must therefore go into both at the same index, or each later line gets its neighbour's
// ending.
std::string replacedText(const SettingKey& key, std::string_view value, std::string_view content) {
    const IniText ini = splitIniLines(content);
    const std::string header = sectionHeader(key);
    std::string out(ini.byteOrderMark);
    std::optional<std::size_t> headerAt;
    bool replaced = false;
    std::vector<std::string> lines;
    std::vector<std::string> endings;
    for (std::size_t i = 0; i < ini.lines.size(); ++i) {
        const IniLine& line = ini.lines[i];
        std::string text(line.text);
        // Remembered in case no line names the key. The loop pushes exactly one element per line,
        // so this index is valid in lines and endings too.
        if (line.kind == IniLine::Kind::Header && !headerAt &&
            "[" + std::string(line.section) + "]" == header)
            headerAt = i;
        // The key keeps the spelling it had: Discovery/Requests=1 in the general section becomes
        // Discovery/Requests=3 and still matches there.
        if (namesKey(line, key)) {
            // Every line the reader takes, so that no older one is read back.
            text = std::string(line.key) + "=" + std::string(value);
            replaced = true;
        }
        lines.push_back(std::move(text));
        endings.emplace_back(line.ending);
    }
    const std::string entry = std::string(key.name) + "=" + std::string(value);
    // Right after the header the entry cannot land in another section: writing 3 to Requests in
    // "[Discovery]\nMaxSeconds=10\n" gives "[Discovery]\nRequests=3\nMaxSeconds=10\n".
    if (!replaced && headerAt) {
        // A header on a last line without a line break needs one first, or the entry would run on
        // in the same line.
        if (endings[*headerAt].empty()) endings[*headerAt] = "\n";
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*headerAt) + 1, entry);
        endings.insert(endings.begin() + static_cast<std::ptrdiff_t>(*headerAt) + 1, "\n");
    } else if (!replaced) {
        if (!endings.empty() && endings.back().empty()) endings.back() = "\n";
        lines.push_back(header), endings.emplace_back("\n");
        lines.push_back(entry), endings.emplace_back("\n");
    }
    for (std::size_t i = 0; i < lines.size(); ++i) out += lines[i] + endings[i];
    return out;
}

}  // namespace

SettingValue readSetting(const SettingKey& key, const std::filesystem::path& file) {
    const SettingValue absent{SettingValue::State::Absent, std::string(key.defaultValue), {}, {}};
    FileText text = readFileText(file);
    // Checked before the lines are searched, or the empty content of an unreadable file would pass
    // for an absent key and yield the default.
    if (text.problem != SettingProblem::None)
        return {SettingValue::State::Unreadable, {}, text.problem, text.detail};
    const IniText ini = splitIniLines(text.content);
    std::optional<std::string_view> written;  // the last one counts, as with Qt's reader
    for (const IniLine& line : ini.lines)
        if (namesKey(line, key)) written = line.value;
    // Only the last matching line is decoded, so a malformed earlier duplicate does not matter. A
    // key with nothing after '=' is present and gives an exact empty value, not the default.
    if (!written) return absent;
    return decodeValue(*written);
}

SettingValue readSetting(const SettingKey& key) {
    return readSetting(key, settingsFilePath());
}

const char* settingProblemTemplate(SettingProblem problem) {
    switch (problem) {
        case SettingProblem::None:
            return "";
        case SettingProblem::FileUnreadable:
            return QT_TRANSLATE_NOOP("zelk::SettingProblem", "the file cannot be read (%1)");
        case SettingProblem::FolderInPlace:
            return QT_TRANSLATE_NOOP("zelk::SettingProblem", "a folder stands in the file's place");
        case SettingProblem::NotUtf8:
            return QT_TRANSLATE_NOOP("zelk::SettingProblem", "it holds bytes that are not UTF-8");
        case SettingProblem::ControlCharacter:
            return QT_TRANSLATE_NOOP("zelk::SettingProblem", "it holds a control character");
        case SettingProblem::TextAfterQuote:
            return QT_TRANSLATE_NOOP(
                "zelk::SettingProblem",
                "text follows its closing quote (write a quote inside it as \\\")");
        case SettingProblem::BadEscape:
            return QT_TRANSLATE_NOOP("zelk::SettingProblem",
                                     "a backslash inside its quotes is not followed by \" or \\ "
                                     "(write a backslash as \\\\)");
        case SettingProblem::UnclosedQuote:
            return QT_TRANSLATE_NOOP("zelk::SettingProblem", "its opening quote is not closed");
    }
    return "";
}

std::string settingProblemText(const SettingValue& value) {
    std::string text = settingProblemTemplate(value.problem);
    if (const std::size_t at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, value.detail);
    return text;
}

bool writeSetting(const SettingKey& key, std::string_view value, const std::filesystem::path& file,
                  std::string& error) {
    // A line break would end the entry early and turn the rest of the value into lines of their
    // own, so it is refused before the file is read.
    if (value.find_first_of("\r\n") != std::string_view::npos) {
        error = std::strerror(EINVAL);
        return false;
    }
    const std::filesystem::path target = writtenPath(file);
    const FileText old = readFileText(target);
    if (old.problem != SettingProblem::None) {
        // Never replace what could not be read: it may hold the password.
        error = old.problem == SettingProblem::FolderInPlace ? std::strerror(EISDIR) : old.detail;
        return false;
    }
    // A missing file reads as empty content, so the new text is then just the section header and
    // the entry.
    return replaceFileWhole(target, replacedText(key, value, old.content), 0600, error);
}

bool writeSetting(const SettingKey& key, std::string_view value, std::string& error) {
    return writeSetting(key, value, settingsFilePath(), error);
}

long long readIntegerSetting(const SettingKey& key, long long minimum, long long maximum,
                             const std::filesystem::path& file) {
    // The number must fill the whole text: from_chars stops at the s of 30s and still reports
    // success, so the end is compared too.
    const auto parse = [&](std::string_view text) -> std::optional<long long> {
        long long n = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
        if (n < minimum || n > maximum) return std::nullopt;
        return n;
    };
    // A default that is no number in the range, such as an empty one, gives way to minimum, so the
    // caller gets a usable number in any case.
    const long long fallback = parse(key.defaultValue).value_or(minimum);
    const SettingValue value = readSetting(key, file);
    if (value.state != SettingValue::State::Exact) return fallback;
    // A quoted value keeps its blanks, so " 30 " is trimmed here. With a range of 5 to 3600 and a
    // default of 30, a stored 4 gives 30.
    return parse(trimmedBlanks(value.value)).value_or(fallback);
}

long long readIntegerSetting(const SettingKey& key, long long minimum, long long maximum) {
    return readIntegerSetting(key, minimum, maximum, settingsFilePath());
}

}  // namespace zelk
