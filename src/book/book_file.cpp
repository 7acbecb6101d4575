#include "book/book_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "export/device_text.h"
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

std::string dotted(std::uint32_t networkOrder) {
    char text[kIpv4TextSize];
    return formatIpv4(networkOrder, text);
}

std::string macText(const MacAddress& mac) {
    char text[kMacTextSize];
    return formatMac(mac, text);
}

std::optional<std::int64_t> parseTime(const std::string& text) {
    std::tm parts{};
    char zone = 0;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &zone,
                    &consumed) != 7 ||
        zone != 'Z' || static_cast<std::size_t>(consumed) != text.size())
        return std::nullopt;
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return static_cast<std::int64_t>(::timegm(&parts));
}

struct EntryReader {
    const nlohmann::json& object;
    std::string& problem;

    bool text(const char* key, std::string& into) {
        const auto found = object.find(key);
        if (found == object.end() || found->is_null()) return true;
        if (!found->is_string()) return fail(key, "is not a text");
        into = bookText(found->get_ref<const std::string&>());
        return true;
    }
    bool address(const char* key, std::uint32_t& into) {
        std::string value;
        if (!text(key, value)) return false;
        if (value.empty()) return true;
        const auto parsed = parseIpv4(value);
        if (!parsed) return fail(key, "is not an IPv4 address");
        into = *parsed;
        return true;
    }
    bool time(const char* key, std::int64_t& into) {
        std::string value;
        if (!text(key, value)) return false;
        if (value.empty()) return true;
        const auto parsed = parseTime(value);
        if (!parsed) return fail(key, "is not a time such as 2026-12-25T06:47:57Z");
        into = *parsed;
        return true;
    }
    bool number(const char* key, int& into) {
        const auto found = object.find(key);
        if (found == object.end() || found->is_null()) return true;
        if (!found->is_number_integer() || found->get<long long>() < 0 ||
            found->get<long long>() > 255)
            return fail(key, "is not a number from 0 to 255");
        into = found->get<int>();
        return true;
    }
    bool fail(const char* key, const char* what) {
        problem = std::string("\"") + key + "\" " + what;
        return false;
    }
};

bool entryFromJson(const nlohmann::json& object, BookEntry& entry, std::string& problem) {
    if (!object.is_object()) {
        problem = "an entry is not an object";
        return false;
    }
    EntryReader read{object, problem};
    std::string mac;
    if (!read.text("mac", mac)) return false;
    const auto parsed = parseMac(mac);
    if (!parsed) return read.fail("mac", "is missing or not a MAC address");
    entry.mac = *parsed;
    return read.text("label", entry.label) && read.text("note", entry.note) &&
           read.time("first_seen", entry.firstSeen) && read.time("last_seen", entry.lastSeen) &&
           read.address("ip", entry.ip) && read.address("mask", entry.mask) &&
           read.address("gateway", entry.gateway) && read.text("name", entry.name) &&
           read.text("product", entry.product) && read.number("model_code", entry.modelCode) &&
           read.text("adapter", entry.adapter);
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

std::string bookAsJson(const DeviceBook& book) {
    std::string out;
    out.reserve(64 + book.size() * 256);
    out += "{\"format\": " + std::to_string(kFormat) + ", \"devices\": [";
    bool first = true;
    const auto time = [](std::int64_t seconds) {
        return seconds ? jsonString(bookTimeText(seconds)) : std::string("null");
    };
    for (const auto& [mac, entry] : book.entries()) {
        out += first ? "\n" : ",\n";
        first = false;
        out += "  {\"mac\": " + jsonString(macText(mac));
        out += ", \"label\": " + jsonString(entry.label);
        out += ", \"note\": " + jsonString(entry.note);
        out += ", \"first_seen\": " + time(entry.firstSeen);
        out += ", \"last_seen\": " + time(entry.lastSeen);
        out += ", \"ip\": " + jsonString(dotted(entry.ip));
        out += ", \"mask\": " + jsonString(dotted(entry.mask));
        out += ", \"gateway\": " + jsonString(dotted(entry.gateway));
        out += ", \"name\": " + jsonString(entry.name);
        out += ", \"product\": " + jsonString(entry.product);
        out += ", \"model_code\": " + std::to_string(entry.modelCode);
        out += ", \"adapter\": " + jsonString(entry.adapter) + "}";
    }
    out += "\n]}\n";
    return out;
}

bool bookFromJson(std::string_view text, DeviceBook& book, std::string& problem) {
    book = DeviceBook();
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        problem = "it is not JSON";
        return false;
    }
    if (!document.is_object() || !document.contains("devices") || !document["devices"].is_array()) {
        problem = "it holds no list of devices";
        return false;
    }
    const auto format = document.find("format");
    if (format != document.end() && format->is_number_integer() && format->get<long>() > kFormat) {
        problem = kNewerFormat + (" (format " + std::to_string(format->get<long>()) + ")");
        return false;
    }
    for (const nlohmann::json& object : document["devices"]) {
        BookEntry entry;
        if (!entryFromJson(object, entry, problem)) return false;
        // A MAC listed twice: the later entry holds.
        if (!book.empty() && book.entries().rbegin()->first < entry.mac)
            book.append(std::move(entry));
        else
            book.entryFor(entry.mac) = std::move(entry);
    }
    return true;
}

BookRead BookFile::read(DeviceBook& book) const {
    book = DeviceBook();
    BookRead outcome;
    Descriptor file(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT) return outcome;
        outcome.result = BookRead::Result::Failed;
        outcome.problem = systemError("cannot open " + m_path, errno);
        return outcome;
    }
    struct stat info;
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) > kLargestBook) {
        outcome.result = BookRead::Result::Failed;
        outcome.problem = m_path + " is not a regular file of a plausible size";
        return outcome;
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(file.get(), text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            outcome.result = BookRead::Result::Failed;
            outcome.problem = systemError("cannot read " + m_path, errno);
            return outcome;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    text.resize(done);
    file.close();

    std::string problem;
    if (bookFromJson(text, book, problem)) return outcome;
    book = DeviceBook();
    // A newer program's book is left to it.
    if (problem.starts_with(kNewerFormat)) {
        outcome.result = BookRead::Result::Failed;
        outcome.problem = m_path + " " + problem;
        return outcome;
    }
    outcome.result = BookRead::Result::Damaged;
    outcome.problem = m_path + " is damaged: " + problem;
    std::string failure;
    if (!keepAside(m_path, outcome.keptAside, failure)) outcome.problem += "; " + failure;
    return outcome;
}

std::string BookFile::write(const DeviceBook& book) const {
    const std::string folder = folderOf(m_path);
    if (const int error = makeFolders(folder))
        return systemError("cannot make the folder " + folder, error);
    const std::string bytes = bookAsJson(book);
    std::string temporary = m_path + ".XXXXXX";
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) return systemError("cannot write in " + folder, errno);
    const auto fail = [&](const std::string& what, int error) {
        ::unlink(temporary.c_str());
        return systemError(what + " " + m_path, error);
    };
    if (::fchmod(file.get(), 0600) != 0) return fail("cannot protect", errno);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        // A short write carries no reason; the next one gives it (ENOSPC, EFBIG).
        if (put < 0) return fail("cannot write", errno);
        done += static_cast<std::size_t>(put);
    }
    if (::fsync(file.get()) != 0) return fail("cannot write", errno);
    if (const int error = file.close()) return fail("cannot write", error);
    if (::rename(temporary.c_str(), m_path.c_str()) != 0) return fail("cannot replace", errno);
    // The rename itself is on disk once the folder is synced.
    Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) ::fsync(directory.get());
    return {};
}

BookUpdate BookFile::update(const std::function<void(DeviceBook&)>& change,
                            DeviceBook& book) const {
    BookUpdate outcome;
    const std::string folder = folderOf(m_path);
    if (const int error = makeFolders(folder)) {
        outcome.writeFailure = systemError("cannot make the folder " + folder, error);
        outcome.read = read(book);
        change(book);
        return outcome;
    }
    Descriptor lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    while (lock.get() >= 0 && ::flock(lock.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
    outcome.read = read(book);
    change(book);
    if (!outcome.read.writable()) {
        outcome.writeFailure = "the book was not written: " + outcome.read.problem;
        return outcome;
    }
    outcome.writeFailure = write(book);
    outcome.written = outcome.writeFailure.empty();
    return outcome;
}

}  // namespace zelk
