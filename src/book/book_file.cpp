/*
 * Keeps the device book as a JSON file, by default in the user's data folder. Reading parses the
 * file into a DeviceBook, and read also moves a damaged file aside so that a later write does not
 * take its place; peek leaves it where it is. Writing turns the entries into JSON piece by piece
 * and hands them to replaceFileWhole. update joins both under a lock on the folder: it reuses the
 * caller's book if the file's stamp still matches, reads the file otherwise, then applies the
 * change and writes. read, peek and write take no lock when called on their own.
 */
#include "book/book_file.h"

#include <fcntl.h>
#include <pwd.h>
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

#include "book/book_json.h"
#include "export/device_text.h"
#include "files/whole_file_write.h"
#include "protocol/address_text.h"

namespace zelk {
namespace {

// A book of a million devices is some 250 MB; anything beyond this is no book of ours, and
// reading it whole would only exhaust the memory.
constexpr std::size_t kLargestBook = 512u << 20;
constexpr char kFolderName[] = "zelk-node-setup";
constexpr char kFileName[] = "devices.json";

std::string systemError(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// A bare "devices.json" lies in ".", "/a" in "/" and "/a/b" in "/a".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Each missing folder is made for the user alone, as the XDG rules ask.
int makeFolders(const std::string& folder) {
    struct stat info;
    // stat follows links, so a link to a folder counts as a folder; anything else under that name
    // ends the attempt with ENOTDIR.
    if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT) return errno;
    const std::string parent = folderOf(folder);
    // "/" and "." are their own parents, which ends the recursion.
    if (parent != folder)
        if (const int error = makeFolders(parent)) return error;
    // Another process may have made the folder since the stat above, so EEXIST counts as success.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

// Owns one file descriptor and closes it on leaving the scope; -1 stands for none. Copying is
// ruled out because two owners would close the same number twice.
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

// Whether the file was renamed aside; where to in keptAside.
bool keepAside(const std::string& path, std::string& keptAside, std::string& failure) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    // The first try uses the bare time stamp, the following ones add "-2" up to "-100", for copies
    // made within the same second.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string aside = path + ".damaged-" + stamp;
        if (attempt > 1) aside += "-" + std::to_string(attempt);
        // A link never replaces an older damaged copy, as a rename would.
        if (::link(path.c_str(), aside.c_str()) == 0) {
            ::unlink(path.c_str());
            keptAside = aside;
            return true;
        }
        // Only a taken name is worth another try; any other error would meet the next name as
        // well.
        if (errno != EEXIST) {
            failure = systemError("cannot keep the damaged book aside as " + aside, errno);
            return false;
        }
    }
    failure = "cannot keep the damaged book aside: too many damaged copies";
    return false;
}

}  // namespace

// Looks at XDG_DATA_HOME, then HOME, then the user's entry in the password database. The result is
// empty when none of them gives an absolute path.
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

// 0 means that no time is known and gives an empty text; 86400 gives "1970-01-02T00:00:00Z".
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
    // Matches no time that reaches the comparison, because append deals with 0 before it.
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
    // The three addresses share one buffer, so each must be appended before the next is formatted.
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
    // An int takes at most 11 characters with its sign, so the length snprintf returns stays
    // within the buffer.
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
    // The size is tested only after an entry was added, so a piece runs past kPieceSize by part of
    // an entry; the extra room usually spares a reallocation.
    piece.reserve(kPieceSize + 4096);
    piece += "{\"format\": " + std::to_string(kBookFormat) + ", \"devices\": [";
    bool first = true;
    TimeTexts times;
    for (const BookEntryView entry : book.entries()) {
        // The separator goes before each entry, so none trails the last one; an empty book ends up
        // as "[" and "]" on two lines.
        piece += first ? "\n" : ",\n";
        first = false;
        appendEntryJson(piece, entry, times);
        if (piece.size() >= kPieceSize) {
            if (!put(piece)) return false;
            piece.clear();
        }
    }
    piece += "\n]}\n";
    // Sends what is left since the last full piece, so put is called at least once even for an
    // empty book.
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

bool bookFromJson(std::string_view text, DeviceBook& book, std::string& problem) {
    return bookFromText(text, book, problem);
}

namespace {

// Times become single nanosecond counts: 2 s and 5 ns give 2000000005. The change time is included
// because it moves on even when a program sets the modification time back.
BookStamp stampOf(const struct stat& info) {
    BookStamp stamp;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    stamp.changed = info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec;
    return stamp;
}

BookRead failedRead(std::string problem) {
    return {BookRead::Result::Failed, std::move(problem), {}};
}

// The book of the file at path, and the stamp of the content read; a damaged file is only
// reported.
BookRead readBook(const std::string& path, DeviceBook& book, BookStamp& stamp) {
    // Both outputs are cleared first, so every early return leaves an empty book and a default
    // stamp.
    book = DeviceBook();
    stamp = BookStamp{};
    // A missing file returns the same value as a successful read, with the book empty: that is how
    // a first run starts.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return errno == ENOENT ? BookRead{} : failedRead(systemError("cannot open " + path, errno));
    // Asked of the open descriptor, not the path, so that size and stamp belong to the very file
    // being read even if the path is given to another meanwhile.
    struct stat info;
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) > kLargestBook)
        return failedRead(path + " is not a regular file of a plausible size");
    std::string problem;
    switch (readBookText(file.get(), static_cast<std::size_t>(info.st_size), book, problem)) {
        case BookTextRead::Ok:
            stamp = stampOf(info);
            return {};
        case BookTextRead::ReadFailed:
            return failedRead(systemError("cannot read " + path, errno));
        case BookTextRead::Invalid:
            break;
    }
    // The parser may have added entries before it met the problem; none of them may reach the
    // caller.
    book = DeviceBook();
    // A newer program's book is left to it.
    if (problem.starts_with(kNewerBookFormat)) return failedRead(path + " " + problem);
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

// A file that cannot be examined gives the default stamp, the same one readBook leaves for a
// missing file, so the two compare equal in update.
BookStamp BookFile::stamp() const {
    struct stat info;
    return ::stat(m_path.c_str(), &info) == 0 ? stampOf(info) : BookStamp{};
}

std::string BookFile::write(const DeviceBook& book) const {
    BookStamp stamp;
    return write(book, stamp);
}

std::string BookFile::write(const DeviceBook& book, BookStamp& stamp) const {
    // Stays at the default on every failure, so that a caller does not take an old stamp for that
    // of a written file.
    stamp = BookStamp{};
    const std::string folder = folderOf(m_path);
    if (const int error = makeFolders(folder))
        return systemError("cannot make the folder " + folder, error);
    std::string failure;
    if (!replaceFileWhole(
            m_path, [&book](const auto& put) { return putBookJson(book, put); }, {0600}, failure))
        return "cannot write " + m_path + ": " + failure;
    // The parameter hides the method of the same name, hence this->.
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
        // The book is still read, so the caller gets its content even though nothing can be
        // written; ChangeBook then applies the change in memory only.
        outcome.read = read(book);
        if (unwritable == Unwritable::ChangeBook) change(book);
        return outcome;
    }
    // The folder is locked rather than the file, since a first book has no file yet and keepAside
    // takes the name away from a damaged one. The lock lasts until this descriptor closes on
    // return, so it covers reading, changing and writing together.
    Descriptor lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    while (lock.get() >= 0 && ::flock(lock.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
    // The caller's copy stands in for a read only if the folder could be opened and the file still
    // has the stamp that belongs to that copy. Checking this before the lock would let another
    // update slip in between.
    if (known && lock.get() >= 0 && stamp() == knownStamp) {
        // known may point at book itself, which then needs no copying.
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
    // write replaces the stamp with that of the new file, which the caller can pass back as
    // knownStamp next time to spare a read.
    outcome.writeFailure = write(book, outcome.stamp);
    outcome.written = outcome.writeFailure.empty();
    return outcome;
}

}  // namespace zelk
