/*
 * Starts a program, gathers its two outputs through pipes and reaps it, all under one deadline and
 * an optional cancel flag. runSystemCommand leads through three steps: spawnInto starts the child,
 * readOutputs collects until both pipes close or a limit is hit, and collectChild waits for the
 * exit or kills. The end stored in the result links the last two, since anything but Exited tells
 * collectChild to kill. A child that was started is waited for on each path, so no zombie is left.
 */
#include "diagnosis/system_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace zelk::diagnosis {
namespace {

// Error output beyond this is still read but dropped, so that a program with many messages does
// not block on a full pipe.
constexpr std::size_t kMaxErrorOutput = 4096;

// Owns both descriptors of a pipe, with -1 for a closed end. Pass it by reference: a copy would
// close the same descriptors again.
class Pipe {
  public:
    Pipe() {
        // O_CLOEXEC keeps these descriptors out of other programs started at the same time, which
        // could otherwise hold a write end open and delay the end of the output. The child's own
        // copies, made by dup2, do not carry the flag.
        if (::pipe2(m_ends.data(), O_CLOEXEC) != 0) m_ends = {-1, -1};
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    bool ok() const { return m_ends[0] >= 0; }
    int read() const { return m_ends[0]; }
    int write() const { return m_ends[1]; }
    void closeRead() { closeEnd(0); }
    void closeWrite() { closeEnd(1); }

  private:
    void closeEnd(int which) {
        if (m_ends[which] >= 0) ::close(m_ends[which]);
        m_ends[which] = -1;
    }
    std::array<int, 2> m_ends{-1, -1};
};

// False once the end has closed.
bool readInto(int fd, std::string& text, std::size_t limit, bool& overflow) {
    char buffer[65536];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // An interrupted or empty read leaves the end open for another try; other errors count as
    // closed.
    if (got < 0) return errno == EINTR || errno == EAGAIN;
    if (got == 0) return false;
    // With a limit of 10, 8 bytes held and 5 read, the room is 2: two bytes are added and overflow
    // is set. Filling the limit exactly is no overflow.
    const std::size_t room = limit > text.size() ? limit - text.size() : 0;
    text.append(buffer, std::min(room, static_cast<std::size_t>(got)));
    if (static_cast<std::size_t>(got) > room) overflow = true;
    return true;
}

using Clock = std::chrono::steady_clock;

// The program with standard input from /dev/null and its outputs into the pipes' write ends;
// 0 and the child, or the spawn's error.
int spawnInto(const std::vector<std::string>& argv, const Pipe& out, const Pipe& err,
              pid_t& child) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write(), STDERR_FILENO);
    std::vector<char*> args;
    // posix_spawn wants char pointers but does not change the texts; they point into argv, which
    // outlives the call.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // The program's messages are read by this code, so they must not be translated.
    char locale[] = "LC_ALL=C";
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    // Replaces the caller's whole environment. This PATH is for the child's own use, as
    // posix_spawn does not search it for args[0].
    char* environment[] = {locale, path, nullptr};
    const int spawned = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

// Reads both outputs until the program closes them; the end is Exited unless the reading
// was cut short.
CommandResult::End readOutputs(const Pipe& out, const Pipe& err, Clock::time_point deadline,
                               const CommandLimits& limits, const CancelFlag* cancel,
                               CommandResult& result) {
    bool outOpen = true, errOpen = true, overflow = false, errOverflow = false;
    while (outOpen || errOpen) {
        if (isCancelled(cancel)) return CommandResult::End::Cancelled;
        // The read that overflowed reported its end as open, so the loop comes round to this
        // check. Only standard output can end the run this way.
        if (overflow) return CommandResult::End::OutputTooLarge;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The cast drops fractions, so less than one millisecond left already counts as timed out.
        if (left <= std::chrono::milliseconds::zero()) return CommandResult::End::TimedOut;
        // poll skips a descriptor of -1; a closed pipe left in the set would report its hang-up at
        // once each time and keep the loop spinning.
        pollfd fds[2] = {{outOpen ? out.read() : -1, POLLIN, 0},
                         {errOpen ? err.read() : -1, POLLIN, 0}};
        // Waits in short slices so that a cancel is noticed while the program is silent.
        const int wait = static_cast<int>(std::min(left, kCancelCheckInterval).count());
        if (::poll(fds, 2, wait) < 0 && errno != EINTR) break;
        // Any event leads to a read, including a hang-up without data, where read returns 0 and
        // closes this side.
        if (fds[0].revents)
            outOpen = readInto(out.read(), result.output, limits.maxOutput, overflow);
        if (fds[1].revents)
            errOpen = readInto(err.read(), result.errorOutput, kMaxErrorOutput, errOverflow);
    }
    return CommandResult::End::Exited;
}

// Waits for the child's exit within the time left, or kills it when the end is not Exited.
void collectChild(pid_t child, Clock::time_point deadline, const CancelFlag* cancel,
                  CommandResult& result) {
    int status = 0;
    // A program that closed its output may still run: it gets the rest of its time.
    while (result.end == CommandResult::End::Exited) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR)) break;
        if (isCancelled(cancel)) result.end = CommandResult::End::Cancelled;
        if (Clock::now() >= deadline) result.end = CommandResult::End::TimedOut;
        if (result.end == CommandResult::End::Exited) ::usleep(10000);
    }
    // SIGKILL cannot be caught, so the blocking wait that follows only has to collect the child.
    // Output read so far stays in the result.
    if (result.end != CommandResult::End::Exited) {
        ::kill(child, SIGKILL);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (result.end == CommandResult::End::Exited)
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<std::filesystem::path> systemProgram(const std::string& name) {
    // The first folder with an executable of that name wins, so /usr/sbin goes before /usr/bin.
    for (const char* folder : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        const std::filesystem::path path = std::filesystem::path(folder) / name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return std::nullopt;
}

CommandResult runSystemCommand(const std::vector<std::string>& argv, const CommandLimits& limits,
                               const CancelFlag* cancel) {
    // The end starts as StartFailed, so the early returns below only have to set the error.
    CommandResult result;
    Pipe out, err;
    if (argv.empty() || !out.ok() || !err.ok()) {
        result.startError = argv.empty() ? EINVAL : errno;
        return result;
    }
    pid_t child = -1;
    const int spawned = spawnInto(argv, out, err, child);
    // The parent must give up its write ends before reading; while it held them the pipes would
    // not report their end, and readOutputs would run to the deadline.
    out.closeWrite();
    err.closeWrite();
    if (spawned != 0) {
        result.startError = spawned;
        return result;
    }
    // Shared by both steps: of 5000 ms, reading for 4800 leaves the program 200 to exit.
    const Clock::time_point deadline = Clock::now() + limits.timeLimit;
    result.end = readOutputs(out, err, deadline, limits, cancel, result);
    collectChild(child, deadline, cancel, result);
    return result;
}

}  // namespace zelk::diagnosis
