#include "cli/password_input.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sstream>

#include "cli/bounded_input.h"
#include "protocol/packet_format.h"

namespace zelk::cli {
namespace {

// The longest password line read, without its line end: a device holds 255 bytes, and
// reading stops here whatever the input holds (a password file of /dev/zero, a stream
// without a line end).
constexpr std::size_t kMaxPasswordLine = 256;

bool takeLine(std::istream& in, std::string& password, std::string& error, const char* what) {
    std::string line;
    bool ended = false;  // by a line feed
    for (char c; line.size() <= kMaxPasswordLine && in.get(c);) {
        if (c == '\n') {
            ended = true;
            break;
        }
        line += c;
    }
    if (in.bad()) {
        error = std::string("cannot read the password from ") + what;
        return false;
    }
    if (!ended && line.empty()) {
        error = std::string("no password line in ") + what + " (it ended first)";
        return false;
    }
    if (line.size() > kMaxPasswordLine) {
        error = std::string("the password line from ") + what + " is longer than " +
                std::to_string(kMaxPasswordLine) + " bytes";
        return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\0') != std::string::npos) {
        error = std::string("the password from ") + what + " holds a NUL byte";
        return false;
    }
    if (line.size() > kMaxPasswordLength) {
        error = std::string("the password from ") + what +
                " is longer than the 255 bytes a device can hold";
        return false;
    }
    password = std::move(line);
    return true;
}

}  // namespace

bool readPasswordFile(const std::string& path, std::string& password, std::string& error,
                      std::string& warning, std::chrono::milliseconds wait) {
    // Two bytes more than the longest line: its CR LF, or enough to tell a line too long.
    const BoundedRead read =
        readFileAtMost(path, kMaxPasswordLine + 2, wait, ReadUntil::FirstLineEnd);
    if (!read.ok) {
        error = std::string(read.opened ? "cannot read" : "cannot open") + " the password file " +
                read.error;
        return false;
    }
    if (read.othersMayRead)
        warning = "the password file " + path +
                  " can be read by other users; make it yours alone with: chmod 600 " + path;
    std::istringstream in(read.bytes);
    return takeLine(in, password, error, ("the file " + path).c_str());
}

namespace {

// The terminal as it was before the prompt, for the handler below.
termios g_terminalBefore{};

// Ctrl+C (or SIGTERM, SIGHUP) at the prompt: the echo comes back before the signal ends the
// process as it would have.
extern "C" void restoreEchoAndEnd(int signal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_terminalBefore);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A pipe nobody writes or a terminal nobody types at is waited for at most wait; what the
// stream holds already needs no wait. Signals are taken during the poll as during a read.
bool inputArrives(std::istream& in, int descriptor, std::chrono::milliseconds wait,
                  std::string& error) {
    if (descriptor < 0 || in.rdbuf()->in_avail() > 0) return true;
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // In slices: the thread sanitizer may hold a signal that came just before the poll
        // until a call returns, and the prompt must still end at Ctrl+C.
        pollfd entry{descriptor, POLLIN, 0};
        const int ready =
            poll(&entry, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, 250)));
        if (ready > 0) return true;  // a line, its end, or an error the read reports
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return true;
        if (left.count() > 250) continue;
        error = "no password on standard input within " +
                std::to_string(std::chrono::ceil<std::chrono::seconds>(wait).count()) +
                " s (--timeout)";
        return false;
    }
}

}  // namespace

bool readPasswordStream(std::istream& in, bool inIsTerminal, int descriptor,
                        std::chrono::milliseconds wait, std::string& password, std::string& error) {
    if (!inIsTerminal)
        return inputArrives(in, descriptor, wait, error) &&
               takeLine(in, password, error, "standard input");
    termios saved{};
    const bool quiet = tcgetattr(STDIN_FILENO, &saved) == 0;
    struct sigaction before[std::size(kEndingSignals)];
    if (quiet) {
        g_terminalBefore = saved;
        struct sigaction restore {};
        restore.sa_handler = restoreEchoAndEnd;
        sigemptyset(&restore.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &restore, &before[i]);
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::fputs("Device password: ", stderr);
    std::fflush(stderr);
    const bool read = inputArrives(in, descriptor, wait, error) &&
                      takeLine(in, password, error, "standard input");
    if (quiet) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &before[i], nullptr);
    }
    std::fputs("\n", stderr);
    return read;
}

}  // namespace zelk::cli
