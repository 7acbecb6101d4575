/*
 * Turns address changes into JSON lines, appends them to a file and reads them back. changeLine
 * and parseChangeLine are the two directions of one format and share their key names, so a key
 * changed in one must change in the other. appendChange makes the folder, opens the file, looks at
 * its last byte, then writes and syncs; readChangeJournal sorts each line into entries or
 * problems, and lastAcceptedChange searches those entries from the end. Nothing is kept in memory
 * between calls: the file is the only shared state.
 */
#include "journal/change_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>

#include "protocol/address_text.h"
#include "protocol/device_record.h"
#include "protocol/reply_decoder.h"
#include "settings/settings_path.h"

namespace zelk {
namespace {

using nlohmann::json;

json addressesJson(const JournalAddresses& a) {
    return {
        {"ip", ipv4String(a.ip)}, {"mask", ipv4String(a.mask)}, {"gateway", ipv4String(a.gateway)}};
}

// All three keys must be there as text that parseIpv4 takes. On false some fields may already be
// set, so the caller has to drop the whole entry, as parseChangeLine does.
bool readAddresses(const json& object, JournalAddresses& a) {
    if (!object.is_object()) return false;
    for (auto [key, field] : {std::pair{"ip", &a.ip}, {"mask", &a.mask}, {"gateway", &a.gateway}}) {
        const auto value = object.find(key);
        if (value == object.end() || !value->is_string()) return false;
        const auto address = parseIpv4(value->get<std::string>());
        if (!address) return false;
        *field = *address;
    }
    return true;
}

// A missing key and a value that is not a string both give an empty string, so the fields read
// through here are optional unless the caller checks them.
std::string text(const json& object, const char* key) {
    const auto value = object.find(key);
    return value != object.end() && value->is_string() ? value->get<std::string>() : std::string();
}

// mkdir -p, each folder made 0700 (the XDG rule for the state folder).
bool makeFolders(const std::string& folder, std::string& error) {
    // Stops at each slash and at the end: "/a/b" makes "/a" and then "/a/b". Starting at 1 steps
    // over the leading slash, which would give an empty name.
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        // EEXIST is the usual case for the upper folders, and also covers another program making
        // the same folder at this moment. A folder that exists keeps its mode.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create the folder " + part + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// "/x" and a name without a slash both give "/", which exists, so makeFolders then creates
// nothing.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// On false, errno holds the reason; appendChange reads it for its message.
bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // Interrupted before a byte was written, so the same range is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, and the message would otherwise carry a stale
            // reason.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// Meant for failed codes only: the default takes every code not listed, so a success passed in
// would be journalled as a network error.
std::string_view failedAssignmentResult(int code) {
    switch (code) {
        case ReplyResult::Refused:
            return change_result::kRefused;
        case ReplyResult::NoReply:
            return change_result::kNoAnswer;
        case ReplyResult::BadReply:
            return change_result::kBadReply;
        case ReplyResult::Conflict:
            return change_result::kConflict;
        default:
            return change_result::kNetworkError;
    }
}

// Compares the stored text, so a line whose result is empty or unknown counts as not accepted.
bool changeAccepted(const ChangeEntry& entry) {
    return entry.result == change_result::kVerified || entry.result == change_result::kUnverified ||
           entry.result == change_result::kCancelled;
}

std::string changeJournalPath() {
    return (stateFolderPath() / "changes.jsonl").string();
}

std::string journalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S%z", &local);
    // strftime's %z has no colon: "2026-12-25T08:10:03+0100" is 24 characters, and the colon goes
    // in at 22 to give "+01:00". The size test keeps the subtraction from wrapping on a short
    // text.
    std::string text = stamp;
    // ISO 8601 writes the offset as +01:00.
    if (text.size() >= 5) text.insert(text.size() - 2, ":");
    return text;
}

// The dump has no indentation, and JSON escapes a line feed inside a name, so an entry cannot
// spread over two lines. The reader depends on that.
std::string changeLine(const ChangeEntry& entry) {
    char mac[kMacTextSize];
    json line = {{"time", entry.time},
                 {"mac", formatMac(entry.mac, mac)},
                 {"name", entry.name},
                 {"before", addressesJson(entry.before)},
                 {"after", addressesJson(entry.after)},
                 {"result", entry.result},
                 {"via", entry.via}};
    // Left out when empty; parseChangeLine gives a missing key back as empty, so nothing is lost.
    if (!entry.seen.empty()) line["seen"] = entry.seen;
    // A name that is not valid UTF-8 keeps its readable part rather than losing the line.
    return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<ChangeEntry> parseChangeLine(std::string_view line, std::string& problem) {
    // With false as the last argument a syntax error gives a discarded value instead of an
    // exception, so one bad line cannot end the reading of the file.
    const json object = json::parse(line, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        problem = "not a JSON object";
        return std::nullopt;
    }
    ChangeEntry entry;
    const auto mac = parseMac(text(object, "mac"));
    if (!mac) {
        problem = "no valid \"mac\"";
        return std::nullopt;
    }
    entry.mac = *mac;
    // contains comes first because operator[] on a const object must not be given a missing key.
    if (!object.contains("before") || !readAddresses(object["before"], entry.before) ||
        !object.contains("after") || !readAddresses(object["after"], entry.after)) {
        problem = "no valid \"before\" and \"after\" addresses";
        return std::nullopt;
    }
    entry.time = text(object, "time");
    entry.name = text(object, "name");
    entry.result = text(object, "result");
    entry.via = text(object, "via");
    entry.seen = text(object, "seen");
    return entry;
}

bool appendChange(const ChangeEntry& entry, std::string& error, const std::string& path) {
    if (!makeFolders(folderOf(path), error)) return false;
    // O_APPEND puts each write at the end of the file as it is at that moment, so programs
    // appending at the same time do not overwrite each other.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot open the change journal " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    ::fstat(fd, &status);
    // A journal made by hand with wider rights holds who changed what: keep it private.
    if ((status.st_mode & 077) != 0) ::fchmod(fd, 0600);
    std::string line = changeLine(entry) + '\n';
    // A line cut off before (a full disk) must not swallow this one.
    if (status.st_size > 0) {
        // Starts as a line feed so that a failed open or read adds no extra one.
        char last = '\n';
        // The first descriptor is write-only, so the last byte has to be read through a second
        // one.
        const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (reader >= 0) {
            if (::pread(reader, &last, 1, status.st_size - 1) != 1) last = '\n';
            ::close(reader);
        }
        if (last != '\n') line.insert(line.begin(), '\n');
    }
    // A part-written line is not taken back (another program may have appended after it):
    // the reader skips it, and the next append starts on a line of its own.
    const bool written = writeAll(fd, line) && ::fsync(fd) == 0;
    // Saved before close, which may change errno.
    const int writeError = errno;
    ::close(fd);
    if (!written) {
        error = "cannot write to the change journal " + path + ": " + std::strerror(writeError);
        return false;
    }
    return true;
}

JournalContents readChangeJournal(const std::string& path) {
    JournalContents contents;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Only a file that does not exist counts as an empty journal; any other reason, such as
        // missing rights, is reported.
        if (errno != ENOENT)
            contents.error = "cannot read the change journal " + path + ": " + std::strerror(errno);
        return contents;
    }
    std::string line;
    // Blank lines are skipped but still counted, so the number in a problem matches the line an
    // editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        std::string problem;
        if (auto entry = parseChangeLine(line, problem))
            contents.entries.push_back(std::move(*entry));
        else
            contents.problems.push_back("line " + std::to_string(number) + ": " + problem);
    }
    return contents;
}

std::optional<ChangeEntry> lastAcceptedChange(const std::vector<ChangeEntry>& entries,
                                              const MacAddress& mac) {
    // Entries are oldest first, so the walk runs backwards. With a verified change followed by a
    // refused one for the same device, the verified one is returned.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        if (entry->mac == mac && changeAccepted(*entry)) return *entry;
    return std::nullopt;
}

}  // namespace zelk
