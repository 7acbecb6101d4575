#include "book/book_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <simdjson.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>
#include <variant>

#include "export/device_text.h"
#include "files/whole_file_write.h"
#include "protocol/address_text.h"

namespace zelk {
namespace {

constexpr int kFormat = 1;
// A book of a million devices is some 250 MB; anything beyond this is no book of ours, and
// reading it whole would only exhaust the memory.
constexpr std::size_t kLargestBook = 512u << 20;
constexpr char kFolderName[] = "zelk-node-setup";
constexpr char kFileName[] = "devices.json";
constexpr char kNewerFormat[] = "was written by a newer version";

std::string systemError(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Each missing folder is made for the user alone, as the XDG rules ask.
int makeFolders(const std::string& folder) {
    struct stat info;
    if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT) return errno;
    const std::string parent = folderOf(folder);
    if (parent != folder)
        if (const int error = makeFolders(parent)) return error;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now, and says whether the close (which may report a late write error) worked.
    int close() {
        const int fd = std::exchange(m_fd, -1);
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

  private:
    int m_fd;
};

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

// Whether the file was renamed aside; where to in keptAside.
bool keepAside(const std::string& path, std::string& keptAside, std::string& failure) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string aside = path + ".damaged-" + stamp;
        if (attempt > 1) aside += "-" + std::to_string(attempt);
        // A link never replaces an older damaged copy, as a rename would.
        if (::link(path.c_str(), aside.c_str()) == 0) {
            ::unlink(path.c_str());
            keptAside = aside;
            return true;
        }
        if (errno != EEXIST) {
            failure = systemError("cannot keep the damaged book aside as " + aside, errno);
            return false;
        }
    }
    failure = "cannot keep the damaged book aside: too many damaged copies";
    return false;
}

}  // namespace

std::string defaultBookPath() {
    std::string base;
    // The XDG rules ignore a relative path.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            const passwd* user = ::getpwuid(::getuid());
            home = user ? user->pw_dir : nullptr;
        }
        if (!home || home[0] != '/') return {};
        base = std::string(home) + "/.local/share";
    }
    return base + "/" + kFolderName + "/" + kFileName;
}

std::string bookTimeText(std::int64_t seconds) {
    if (seconds == 0) return {};
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    ::gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

namespace {

// The same seconds come for most entries (the devices of one search): formatted once. A
// field keeps its own text, since first and last seen differ for a device seen before.
class TimeText {
  public:
    void append(std::string& out, std::int64_t seconds) {
        if (seconds == 0) {
            out += "null";
            return;
        }
        if (seconds != m_seconds || m_text.empty()) {
            m_seconds = seconds;
            m_text = jsonString(bookTimeText(seconds));
        }
        out += m_text;
    }

  private:
    std::int64_t m_seconds = 0;
    std::string m_text;
};

struct TimeTexts {
    TimeText firstSeen, lastSeen;
};

void appendEntryJson(std::string& out, const BookEntryView& entry, TimeTexts& times) {
    char mac[kMacTextSize], address[kIpv4TextSize];
    out += "  {\"mac\": \"";
    out += formatMac(entry.mac, mac);
    out += "\", \"label\": ";
    appendJsonString(out, entry.label);
    out += ", \"note\": ";
    appendJsonString(out, entry.note);
    out += ", \"first_seen\": ";
    times.firstSeen.append(out, entry.firstSeen);
    out += ", \"last_seen\": ";
    times.lastSeen.append(out, entry.lastSeen);
    out += ", \"ip\": \"";
    out += formatIpv4(entry.ip, address);
    out += "\", \"mask\": \"";
    out += formatIpv4(entry.mask, address);
    out += "\", \"gateway\": \"";
    out += formatIpv4(entry.gateway, address);
    out += "\", \"name\": ";
    appendJsonString(out, entry.name);
    out += ", \"product\": ";
    appendJsonString(out, entry.product);
    out += ", \"model_code\": ";
    char code[16];
    out.append(code,
               static_cast<std::size_t>(std::snprintf(code, sizeof code, "%d", entry.modelCode)));
    out += ", \"adapter\": ";
    appendJsonString(out, entry.adapter);
    out += '}';
}

// The file's bytes a piece at a time, so that a large book is never held twice in memory;
// false from put stops it.
constexpr std::size_t kPieceSize = 256u << 10;
bool putBookJson(const DeviceBook& book, const std::function<bool(std::string_view)>& put) {
    std::string piece;
    piece.reserve(kPieceSize + 4096);
    piece += "{\"format\": " + std::to_string(kFormat) + ", \"devices\": [";
    bool first = true;
    TimeTexts times;
    for (const BookEntryView entry : book.entries()) {
        piece += first ? "\n" : ",\n";
        first = false;
        appendEntryJson(piece, entry, times);
        if (piece.size() >= kPieceSize) {
            if (!put(piece)) return false;
            piece.clear();
        }
    }
    piece += "\n]}\n";
    return put(piece);
}

}  // namespace

std::string bookAsJson(const DeviceBook& book) {
    std::string out;
    putBookJson(book, [&out](std::string_view piece) {
        out += piece;
        return true;
    });
    return out;
}

// simdjson's DOM parser checks the whole text as JSON (a large book loads in a fraction of
// the time a general-purpose parser takes); the entries are then read strictly.
static bool parseBook(simdjson::padded_string_view text, DeviceBook& book, std::string& problem) {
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
    if (document["format"].get(format) == simdjson::SUCCESS && format > kFormat) {
        problem = kNewerFormat + (" (format " + std::to_string(format) + ")");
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

bool bookFromJson(std::string_view text, DeviceBook& book, std::string& problem) {
    const simdjson::padded_string padded(text);
    return parseBook(padded, book, problem);
}

namespace {

BookStamp stampOf(const struct stat& info) {
    BookStamp stamp;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    stamp.changed = info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec;
    return stamp;
}

// Up to size bytes of the file into text; false with errno set when a read fails.
bool readWhole(int fd, simdjson::padded_string& text, std::size_t& done) {
    done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

BookRead failedRead(std::string problem) {
    return {BookRead::Result::Failed, std::move(problem), {}};
}

// The book of the file at path, and the stamp of the content read; a damaged file is only
// reported.
BookRead readBook(const std::string& path, DeviceBook& book, BookStamp& stamp) {
    book = DeviceBook();
    stamp = BookStamp{};
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return errno == ENOENT ? BookRead{} : failedRead(systemError("cannot open " + path, errno));
    struct stat info;
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) > kLargestBook)
        return failedRead(path + " is not a regular file of a plausible size");
    // Read straight into the parser's padded buffer: no copy of a large book.
    simdjson::padded_string text(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    if (!readWhole(file.get(), text, done))
        return failedRead(systemError("cannot read " + path, errno));
    file.close();
    std::string problem;
    if (parseBook(simdjson::padded_string_view(text.data(), done,
                                               text.size() + simdjson::SIMDJSON_PADDING),
                  book, problem)) {
        stamp = stampOf(info);
        return {};
    }
    book = DeviceBook();
    // A newer program's book is left to it.
    if (problem.starts_with(kNewerFormat)) return failedRead(path + " " + problem);
    return {BookRead::Result::Damaged, path + " is damaged: " + problem, {}};
}

}  // namespace

BookRead BookFile::read(DeviceBook& book) const {
    BookStamp stamp;
    BookRead outcome = readBook(m_path, book, stamp);
    std::string failure;
    if (outcome.result == BookRead::Result::Damaged &&
        !keepAside(m_path, outcome.keptAside, failure))
        outcome.problem += "; " + failure;
    return outcome;
}

BookRead BookFile::peek(DeviceBook& book, BookStamp& stamp) const {
    return readBook(m_path, book, stamp);
}

BookStamp BookFile::stamp() const {
    struct stat info;
    return ::stat(m_path.c_str(), &info) == 0 ? stampOf(info) : BookStamp{};
}

std::string BookFile::write(const DeviceBook& book) const {
    BookStamp stamp;
    return write(book, stamp);
}

std::string BookFile::write(const DeviceBook& book, BookStamp& stamp) const {
    stamp = BookStamp{};
    const std::string folder = folderOf(m_path);
    if (const int error = makeFolders(folder))
        return systemError("cannot make the folder " + folder, error);
    std::string failure;
    if (!replaceFileWhole(
            m_path, [&book](const auto& put) { return putBookJson(book, put); }, {0600}, failure))
        return "cannot write " + m_path + ": " + failure;
    stamp = this->stamp();
    return {};
}

BookUpdate BookFile::update(const std::function<void(DeviceBook&)>& change, DeviceBook& book,
                            const DeviceBook* known, const BookStamp& knownStamp,
                            Unwritable unwritable) const {
    BookUpdate outcome;
    const std::string folder = folderOf(m_path);
    if (const int error = makeFolders(folder)) {
        outcome.writeFailure = systemError("cannot make the folder " + folder, error);
        outcome.read = read(book);
        if (unwritable == Unwritable::ChangeBook) change(book);
        return outcome;
    }
    Descriptor lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    while (lock.get() >= 0 && ::flock(lock.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
    if (known && lock.get() >= 0 && stamp() == knownStamp) {
        if (known != &book) book = *known;
    } else {
        outcome.read = read(book);
        if (outcome.read.result == BookRead::Result::Ok) outcome.stamp = stamp();
    }
    if (!outcome.read.writable()) {
        if (unwritable == Unwritable::ChangeBook) change(book);
        outcome.writeFailure = "the book was not written: " + outcome.read.problem;
        return outcome;
    }
    change(book);
    outcome.writeFailure = write(book, outcome.stamp);
    outcome.written = outcome.writeFailure.empty();
    return outcome;
}

}  // namespace zelk
