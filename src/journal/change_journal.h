// The journal of address changes: one JSON object per line in
// $XDG_STATE_HOME/zelk-node-setup/changes.jsonl (~/.local/state when the variable is unset
// or not absolute), the folder 0700, the file 0600. Each change is appended as one write
// and synced before appendChange returns, so a crash loses no change that was reported,
// and the window and zelkctl may append to it at the same time. It holds no password.
//
// Lines that cannot be read (cut off by a full disk, edited by hand) are reported and
// skipped; the others stay usable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/packet_format.h"

namespace zelk {

struct JournalAddresses {
    std::uint32_t ip = 0;  // each in network order
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
    bool operator==(const JournalAddresses&) const = default;
};

// What came of a change, as the journal and zelkctl name it.
namespace change_result {
inline constexpr std::string_view kVerified = "verified";      // the search showed it
inline constexpr std::string_view kUnverified = "unverified";  // accepted, not seen to take
inline constexpr std::string_view kRefused = "refused";
inline constexpr std::string_view kNoAnswer = "no-answer";
inline constexpr std::string_view kBadReply = "bad-reply";
inline constexpr std::string_view kConflict = "conflict";  // answers that contradict each other
inline constexpr std::string_view kNetworkError = "network-error";
inline constexpr std::string_view kCancelled = "cancelled";  // sent; whether it took is unknown
}  // namespace change_result

struct ChangeEntry {
    std::string time;  // local time with its offset, ISO 8601 ("2026-12-25T08:10:03+01:00")
    MacAddress mac{};
    std::string name;  // the device's name when it was changed (valid UTF-8)
    JournalAddresses before;
    JournalAddresses after;
    std::string result;  // one of change_result
    std::string via;     // who made it: "window", "zelkctl set-ip", "zelkctl undo", ...
    std::string seen;    // for unverified: the address the device answered with, or empty
};

// The result an address assignment's failed ReplyResult code is journalled as.
std::string_view failedAssignmentResult(int code);

// True for the results after which the device may have new settings (so undo may go back).
bool changeAccepted(const ChangeEntry& entry);

// The journal's path for this user (not created).
std::string changeJournalPath();

// The current local time in the journal's form.
std::string journalTimeNow();

// Appends the entry as one line (creating the folder and the file as needed). False with
// error saying why (the journal named) when it could not be written whole.
bool appendChange(const ChangeEntry& entry, std::string& error,
                  const std::string& path = changeJournalPath());

struct JournalContents {
    std::vector<ChangeEntry> entries;   // in the file's order: oldest first
    std::vector<std::string> problems;  // "line N: ..." for each line skipped
    std::string error;                  // the file exists but cannot be read
};

// A missing journal is an empty one.
JournalContents readChangeJournal(const std::string& path = changeJournalPath());

// The newest change the device accepted (undo's starting point), if any.
std::optional<ChangeEntry> lastAcceptedChange(const std::vector<ChangeEntry>& entries,
                                              const MacAddress& mac);

// One line of the file (without its line feed) and back.
std::string changeLine(const ChangeEntry& entry);
std::optional<ChangeEntry> parseChangeLine(std::string_view line, std::string& problem);

}  // namespace zelk
