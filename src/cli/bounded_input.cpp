/*
 * Reads a named path into memory with a cap on the bytes and a bound on the waiting.
 * readFileAtMost opens the path, turns directories away and notes the permission bits; readWithin
 * then loops over reads and waits until the limit, the end or a line feed. Both fill the same
 * BoundedRead, and ok is set only as the last step, so bytes beside a false ok are a partial read.
 */
#include "cli/bounded_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace zelk::cli {
namespace {

using Clock = std::chrono::steady_clock;

std::string secondsText(std::chrono::milliseconds wait) {
    // Tenths are cut, not rounded: 1500 ms gives 15 and "1.5 s", 120000 ms gives 1200 and "120 s".
    const auto tenths = wait.count() / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") +
           " s";
}

// Reads up to one byte beyond limit, to the end or (with until) the first line's end; false
// with the error in result when the wait runs out or a read fails.
bool readWithin(int fd, bool fifo, const std::string& path, std::size_t limit,
                std::chrono::milliseconds wait, ReadUntil until, BoundedRead& result) {
    // Set once for the whole read, so arriving bytes do not extend it. It is consulted only when a
    // read gives nothing.
    const Clock::time_point deadline = Clock::now() + wait;
    char buffer[64 * 1024];
    for (;;) {
        // With a limit of 10 and 4 bytes held, room is 11 - 4 = 7. The min keeps the unsigned
        // subtraction from wrapping below zero.
        const std::size_t room = limit + 1 - std::min(limit + 1, result.bytes.size());
        if (room == 0) break;
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, room));
        if (got > 0) {
            result.bytes.append(buffer, static_cast<std::size_t>(got));
            // Searching the new chunk is enough, since a line feed in an earlier one would have
            // ended the loop. The chunk is kept whole, so bytes can run on past the line feed.
            if (until == ReadUntil::FirstLineEnd &&
                std::memchr(buffer, '\n', static_cast<std::size_t>(got)))
                break;
            continue;
        }
        // A FIFO reads as ended while it has no writer: one may still come, until the deadline.
        if (got == 0 && fifo && result.bytes.empty()) {
            if (Clock::now() >= deadline) {
                result.error = path + ": nothing came to read within " + secondsText(wait);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        // A FIFO that has already delivered bytes ends here too: its writers have closed it.
        if (got == 0) break;  // the end of the file
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            result.error = path + ": " + std::strerror(errno);
            return false;
        }
        // Rounded up, so that 0.4 ms left waits 1 ms instead of counting as run out.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd entry{fd, POLLIN, 0};
        // A poll that fails, say on a signal, falls through to another read, and the time left is
        // worked out afresh.
        if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) == 0) {
            result.error = path + ": nothing came to read within " + secondsText(wait);
            return false;
        }
    }
    return true;
}

}  // namespace

BoundedRead readFileAtMost(const std::string& path, std::size_t limit,
                           std::chrono::milliseconds wait, ReadUntil until) {
    BoundedRead result;
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, and makes an empty read
    // fail with EAGAIN, so that readWithin does the waiting.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = path + ": " + std::strerror(errno);
        return result;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    result.opened = true;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        result.error = path + ": " + std::strerror(errno);
        return result;
    }
    if (S_ISDIR(status.st_mode)) {
        result.error = path + ": it is a directory, not a file";
        return result;
    }
    result.othersMayRead = S_ISREG(status.st_mode) && (status.st_mode & (S_IRGRP | S_IROTH));

    if (!readWithin(fd, S_ISFIFO(status.st_mode), path, limit, wait, until, result)) return result;
    // With a limit of 10, an 11th byte proves there is more and is dropped again. The read still
    // counts as ok; callers that need the whole file must look at moreThanLimit.
    if (result.bytes.size() > limit) {
        result.bytes.resize(limit);
        result.moreThanLimit = true;
    }
    result.ok = true;
    return result;
}

}  // namespace zelk::cli
