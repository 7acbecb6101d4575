#include "book/book_json.h"

#include <simdjson.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <variant>
#include <vector>

#include "protocol/address_text.h"

namespace zelk {
namespace {

// simdjson has checked that every text is valid UTF-8; a NUL is all that bookText would
// still take out.
std::string plainText(std::string_view text) {
    return text.find('\0') == std::string_view::npos ? std::string(text) : bookText(text);
}

// Days since 1970-01-01 of a date in the Gregorian calendar (H. Hinnant's days_from_civil).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// "2026-12-25T06:47:57Z" exactly, as bookTimeText writes it.
std::optional<std::int64_t> parseBookTime(std::string_view text) {
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t digits, unsigned& value) {
        value = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
        }
        return true;
    };
    unsigned year, month, day, hour, minute, second;
    if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
        !number(14, 2, minute) || !number(17, 2, second) || month < 1 || month > 12 || day < 1 ||
        day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// Where each key's value goes; the member's type says what kind of value it must be.
using EntryMember =
    std::variant<MacAddress BookEntry::*, std::string BookEntry::*, std::int64_t BookEntry::*,
                 std::uint32_t BookEntry::*, int BookEntry::*>;
struct EntryKey {
    std::string_view key;
    EntryMember member;
};
const EntryKey kEntryKeys[] = {
    {"mac", &BookEntry::mac},
    {"label", &BookEntry::label},
    {"note", &BookEntry::note},
    {"first_seen", &BookEntry::firstSeen},
    {"last_seen", &BookEntry::lastSeen},
    {"ip", &BookEntry::ip},
    {"mask", &BookEntry::mask},
    {"gateway", &BookEntry::gateway},
    {"name", &BookEntry::name},
    {"product", &BookEntry::product},
    {"adapter", &BookEntry::adapter},
    {"model_code", &BookEntry::modelCode},
};

// Reads one value into its member; returns what is wrong with the value, or null.
struct EntryValueReader {
    simdjson::dom::element value;
    BookEntry& entry;

    std::optional<std::string_view> text() const {
        std::string_view text;
        if (value.get(text) != simdjson::SUCCESS) return std::nullopt;
        return text;
    }
    const char* operator()(MacAddress BookEntry::*member) const {
        const auto given = text();
        const auto parsed = given ? parseMac(*given) : std::nullopt;
        if (!parsed) return "is not a MAC address";
        entry.*member = *parsed;
        return nullptr;
    }
    const char* operator()(std::string BookEntry::*member) const {
        const auto given = text();
        if (!given) return "is not a text";
        entry.*member = plainText(*given);
        return nullptr;
    }
    const char* operator()(std::int64_t BookEntry::*member) const {
        const auto given = text();
        const auto parsed = given ? parseBookTime(*given) : std::nullopt;
        if (!parsed) return "is not a time such as 2026-12-25T06:47:57Z";
        entry.*member = *parsed;
        return nullptr;
    }
    const char* operator()(std::uint32_t BookEntry::*member) const {
        const auto given = text();
        const auto parsed = given ? parseIpv4(*given) : std::nullopt;
        if (!parsed) return "is not an IPv4 address";
        entry.*member = *parsed;
        return nullptr;
    }
    const char* operator()(int BookEntry::*member) const {
        std::int64_t number = -1;
        if (value.get(number) != simdjson::SUCCESS || number < 0 || number > 255)
            return "is not a number from 0 to 255";
        entry.*member = static_cast<int>(number);
        return nullptr;
    }
};

// One entry of the file, read strictly: a value of the wrong kind makes the file damaged.
// Unknown keys are left for a later version. Absent and null values read as empty.
bool entryFromJson(simdjson::dom::element element, BookEntry& entry, std::string& problem) {
    simdjson::dom::object object;
    if (element.get(object) != simdjson::SUCCESS) {
        problem = "an entry is not an object";
        return false;
    }
    const auto fail = [&](std::string_view key, const char* what) {
        problem = "\"" + std::string(key) + "\" " + what;
        return false;
    };
    bool hasMac = false;
    for (const auto field : object) {
        const std::string_view key = field.key;
        if (field.value.is_null()) continue;
        const auto known = std::find_if(std::begin(kEntryKeys), std::end(kEntryKeys),
                                        [&](const EntryKey& k) { return k.key == key; });
        if (known == std::end(kEntryKeys)) continue;
        if (const char* what = std::visit(EntryValueReader{field.value, entry}, known->member))
            return fail(key, what);
        hasMac = hasMac || key == "mac";
    }
    if (!hasMac) return fail("mac", "is missing");
    return true;
}

// simdjson's DOM parser checks the whole text as JSON (a large book loads in a fraction of
// the time a general-purpose parser takes); the entries are then read strictly.
bool parseBook(simdjson::padded_string_view text, DeviceBook& book, std::string& problem) {
    book = DeviceBook();
    simdjson::dom::parser parser;
    simdjson::dom::element document;
    if (parser.parse(text).get(document) != simdjson::SUCCESS) {
        problem = "it is not JSON";
        return false;
    }
    simdjson::dom::array devices;
    if (document["devices"].get(devices) != simdjson::SUCCESS) {
        problem = "it holds no list of devices";
        return false;
    }
    std::int64_t format = 0;
    if (document["format"].get(format) == simdjson::SUCCESS && format > kBookFormat) {
        problem = std::string(kNewerBookFormat) + " (format " + std::to_string(format) + ")";
        return false;
    }
    for (simdjson::dom::element object : devices) {
        BookEntry entry;
        if (!entryFromJson(object, entry, problem)) return false;
        // A MAC listed twice: the later entry holds.
        book.put(entry);
    }
    return true;
}

// The writer's layout: these opening and closing lines, and between them one entry a line,
// each but the last followed by a comma.
constexpr std::string_view kOpening = "{\"format\": 1, \"devices\": [";
constexpr std::string_view kClosing = "]}";
constexpr std::size_t kPiece = 1u << 20;

// The file's lines one at a time, read a piece at a time; a line is valid until the next.
class LineReader {
  public:
    explicit LineReader(int fd) : m_fd(fd) {}
    // False at the end (line then holds what followed the last newline) or when a read
    // failed (failed()).
    bool next(std::string_view& line) {
        for (;;) {
            const auto newline =
                std::find(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_at),
                          m_buffer.begin() + static_cast<std::ptrdiff_t>(m_end), '\n');
            if (newline != m_buffer.begin() + static_cast<std::ptrdiff_t>(m_end)) {
                const auto end = static_cast<std::size_t>(newline - m_buffer.begin());
                line = std::string_view(m_buffer.data() + m_at, end - m_at);
                m_at = end + 1;
                return true;
            }
            if (!fill()) {
                line = std::string_view(m_buffer.data() + m_at, m_end - m_at);
                return false;
            }
        }
    }
    bool failed() const { return m_failed; }

  private:
    // Keeps what is left of the last line and reads more after it; false when nothing came.
    bool fill() {
        if (m_at > 0) std::memmove(m_buffer.data(), m_buffer.data() + m_at, m_end - m_at);
        m_end -= m_at;
        m_at = 0;
        if (m_buffer.size() - m_end < kPiece / 2)
            m_buffer.resize(std::max(kPiece, 2 * m_buffer.size()));
        for (;;) {
            const ssize_t got = ::read(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end);
            if (got < 0 && errno == EINTR) continue;
            m_failed = got < 0;
            if (got <= 0) return false;
            m_end += static_cast<std::size_t>(got);
            return true;
        }
    }

    int m_fd;
    std::vector<char> m_buffer;
    std::size_t m_at = 0, m_end = 0;
    bool m_failed = false;
};

enum class Layout { Read, NotTheWriters, ReadFailed };

// The entries of a file in the writer's layout; NotTheWriters as soon as it is not, with
// book then holding a part of them.
Layout readByLines(int fd, DeviceBook& book, std::string& problem) {
    LineReader lines(fd);
    std::string_view line;
    if (!lines.next(line) || line != kOpening)
        return lines.failed() ? Layout::ReadFailed : Layout::NotTheWriters;
    simdjson::dom::parser parser;
    bool commaBefore = true;  // none is needed before the first
    for (;;) {
        if (!lines.next(line)) return lines.failed() ? Layout::ReadFailed : Layout::NotTheWriters;
        if (line == kClosing) break;
        if (!commaBefore) return Layout::NotTheWriters;
        commaBefore = !line.empty() && line.back() == ',';
        if (commaBefore) line.remove_suffix(1);
        simdjson::dom::element element;
        BookEntry entry;
        if (parser.parse(line.data(), line.size(), true).get(element) != simdjson::SUCCESS ||
            !entryFromJson(element, entry, problem))
            return Layout::NotTheWriters;
        // A MAC listed twice: the later entry holds.
        book.put(entry);
    }
    // A comma before the closing line, or anything after it, is no JSON.
    const bool ended = !lines.next(line) && line.empty() && !lines.failed();
    if (lines.failed()) return Layout::ReadFailed;
    return ended && !commaBefore ? Layout::Read : Layout::NotTheWriters;
}

}  // namespace

bool bookFromText(std::string_view text, DeviceBook& book, std::string& problem) {
    const simdjson::padded_string padded(text);
    return parseBook(padded, book, problem);
}

BookTextRead readBookText(int fd, std::size_t size, DeviceBook& book, std::string& problem) {
    book = DeviceBook();
    switch (readByLines(fd, book, problem)) {
        case Layout::Read:
            return BookTextRead::Ok;
        case Layout::ReadFailed:
            return BookTextRead::ReadFailed;
        case Layout::NotTheWriters:
            break;
    }
    // Whole, for the verdict on the file as it stands, straight into the parser's padded
    // buffer.
    book = DeviceBook();
    problem.clear();
    if (::lseek(fd, 0, SEEK_SET) != 0) return BookTextRead::ReadFailed;
    simdjson::padded_string text(size);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return BookTextRead::ReadFailed;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    const simdjson::padded_string_view view(text.data(), done,
                                            text.size() + simdjson::SIMDJSON_PADDING);
    return parseBook(view, book, problem) ? BookTextRead::Ok : BookTextRead::Invalid;
}

}  // namespace zelk
