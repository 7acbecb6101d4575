// Reading a file named on the command line without trusting it: never more than a limit
// (a password file of /dev/zero, a provisioning file of gigabytes), never a wait without
// end (a FIFO without a writer), and a clear reason for a path that is no readable file.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace zelk::cli {

struct BoundedRead {
    bool ok = false;
    bool opened = false;         // the path could be opened (else error says why not)
    std::string bytes;           // what was read, at most limit bytes
    bool moreThanLimit = false;  // the file holds more than limit bytes
    bool othersMayRead = false;  // a regular file that group or others may read
    std::string error;           // why not ok: "PATH: it is a directory", ...
};

enum class ReadUntil { End, FirstLineEnd };

// Reads path up to limit bytes (and one more, to tell whether there is more), or up to the
// first line feed. A FIFO or device that gives nothing is waited for at most wait.
BoundedRead readFileAtMost(const std::string& path, std::size_t limit,
                           std::chrono::milliseconds wait, ReadUntil until);

}  // namespace zelk::cli
