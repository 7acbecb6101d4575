/*
 * Runs the simulator as a child process with pipes on its standard streams. A reader thread splits
 * the child's output into m_lines and wakes waiters through m_changed, while commands go in
 * through m_stdinFd. start forks and waits for the "ready" line, deviceStates writes a command and
 * picks the answer out of the same log, and stop ends the child and joins the reader, after which
 * start may be called again. The process fields are not covered by m_mutex, so start, stop and
 * running belong on one thread.
 */
#include "simulator_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "netns_guard.h"

namespace zelk::test {
namespace {

constexpr std::size_t kTailLines = 20;

}  // namespace

const char* simulatorPath() {
    return ZELK_DEVSIM_PATH;
}

SimulatorProcess::~SimulatorProcess() {
    stop();
    if (!m_configPath.empty()) std::remove(m_configPath.c_str());
}

::testing::AssertionResult SimulatorProcess::start(const std::vector<std::string>& args,
                                                   std::chrono::milliseconds readyTimeout) {
    // m_pid returns to -1 only in stop, so a child that ended by itself still counts as started
    // until stop is called.
    if (m_pid >= 0) return ::testing::AssertionFailure() << "the simulator is already started";
    if (const std::string problem = namespaceProblem(); !problem.empty()) {
        return ::testing::AssertionFailure()
               << "zelk-devsim is started only inside scripts/netns-run, never on this "
                  "machine's network, which has:\n"
               << problem;
    }
    // Close-on-exec keeps the pipe ends out of other programs the test starts; a stray write end
    // would keep readLoop from reaching end of file. dup2 below makes copies without the flag.
    int output[2], input[2];
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(input, O_CLOEXEC) != 0) {
        return ::testing::AssertionFailure() << "pipe: " << std::strerror(errno);
    }
    // Everything the child needs is prepared before fork: only async-signal-safe calls
    // may follow it in a process that has threads.
    std::vector<std::string> all = {simulatorPath()};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of all, which must not change from here on; execv needs
    // the closing null.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0) return ::testing::AssertionFailure() << "fork: " << std::strerror(errno);
    if (pid == 0) {
        // The simulator must not outlive a test program that crashed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl. If it died between fork and
        // prctl, the child already has another parent and ends itself here. The signal is tied to
        // the thread that called start, which must therefore live as long as the simulator is
        // needed.
        if (getppid() != parent) _exit(127);
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        execv(argv[0], argv.data());
        // Reached only when execv failed. _exit skips the exit handlers and stream buffers copied
        // from the parent; waitpid then reports 127 * 256 = 32512.
        _exit(127);
    }
    // While the parent holds a write end, readLoop would never see end of file.
    close(output[1]);
    close(input[0]);
    m_pid = pid;
    m_stdinFd = input[1];
    m_exited = false;
    m_exitStatus = -1;
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
        m_eof = false;
    }
    m_reader = std::thread([this, fd = output[0]] { readLoop(fd); });

    if (waitForLine([](const std::string& line) { return line == "ready"; }, readyTimeout)) {
        return ::testing::AssertionSuccess();
    }
    std::string command = simulatorPath();
    for (const std::string& a : args) command += " " + a;
    // A child that closed its output is about to exit; give it a moment to be reaped.
    const auto outputClosed = [this] {
        std::lock_guard lock(m_mutex);
        return m_eof;
    };
    // At most 200 * 5 ms = 1 s, and no wait at all when the output is still open. running() also
    // stores the status printed below.
    for (int i = 0; i < 200 && running() && outputClosed(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const bool ended = !running();
    auto failure = ::testing::AssertionFailure();
    if (ended) {
        failure << "zelk-devsim exited before it was ready (status " << m_exitStatus << ")";
    } else {
        failure << "zelk-devsim was not ready within " << readyTimeout.count() << " ms";
    }
    failure << "\ncommand: " << command << "\nlast lines:\n" << tail(kTailLines);
    stop();
    return failure;
}

::testing::AssertionResult SimulatorProcess::startWithConfig(
    const nlohmann::json& config, const std::vector<std::string>& extraArgs,
    std::chrono::milliseconds readyTimeout) {
    char path[] = "/tmp/zelk-devsim-XXXXXX.json";
    const int fd = mkstemps(path, 5);
    if (fd < 0) return ::testing::AssertionFailure() << "mkstemps: " << std::strerror(errno);
    close(fd);
    if (!m_configPath.empty()) std::remove(m_configPath.c_str());
    m_configPath = path;
    {
        std::ofstream out(m_configPath);
        out << config.dump(2) << "\n";
        if (!out) return ::testing::AssertionFailure() << "cannot write " << m_configPath;
    }
    std::vector<std::string> args = {"--config", m_configPath};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    return start(args, readyTimeout);
}

// Owns fd and closes it at the end. Text after the last newline waits in pending: reading "ab\ncd"
// logs "ab" and keeps "cd" for the next read.
void SimulatorProcess::readLoop(int fd) {
    std::string pending;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(got));
        std::vector<std::string> complete;
        std::size_t start = 0, end;
        while ((end = pending.find('\n', start)) != std::string::npos) {
            complete.push_back(pending.substr(start, end - start));
            start = end + 1;
        }
        pending.erase(0, start);
        if (!complete.empty()) {
            std::lock_guard lock(m_mutex);
            for (std::string& line : complete) m_lines.push_back(std::move(line));
            m_changed.notify_all();
        }
    }
    close(fd);
    // The last line and m_eof change under one lock, so a waiter that sees m_eof has all the lines
    // before it.
    std::lock_guard lock(m_mutex);
    if (!pending.empty()) m_lines.push_back(pending);
    m_eof = true;
    m_changed.notify_all();
}

std::vector<std::string> SimulatorProcess::logLines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::size_t SimulatorProcess::lineCount() const {
    std::lock_guard lock(m_mutex);
    return m_lines.size();
}

std::optional<std::string> SimulatorProcess::waitForLine(
    const std::function<bool(const std::string&)>& match, std::chrono::milliseconds timeout,
    std::size_t fromLine) {
    // An absolute deadline: lines that do not match do not extend the wait. match runs with
    // m_mutex held, so it must not call logLines, lineCount or anything else that locks it.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(m_mutex);
    std::size_t next = fromLine;
    for (;;) {
        for (; next < m_lines.size(); ++next) {
            if (match(m_lines[next])) return m_lines[next];
        }
        // Tested after the scan, so a match among the child's last lines still counts.
        if (m_eof) return std::nullopt;
        if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            for (; next < m_lines.size(); ++next) {
                if (match(m_lines[next])) return m_lines[next];
            }
            return std::nullopt;
        }
    }
}

std::optional<std::string> SimulatorProcess::waitForLine(std::string_view substring,
                                                         std::chrono::milliseconds timeout,
                                                         std::size_t fromLine) {
    return waitForLine(
        [substring](const std::string& line) { return line.find(substring) != std::string::npos; },
        timeout, fromLine);
}

std::vector<std::string> SimulatorProcess::linesContaining(std::string_view substring,
                                                           std::size_t fromLine) const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> found;
    for (std::size_t i = fromLine; i < m_lines.size(); ++i) {
        if (m_lines[i].find(substring) != std::string::npos) found.push_back(m_lines[i]);
    }
    return found;
}

std::vector<std::string> SimulatorProcess::deviceStates(std::chrono::milliseconds timeout) {
    std::vector<std::string> states;
    if (m_stdinFd < 0) return states;
    // Taken before the command is sent, so an end marker already in the log is not taken for this
    // one's.
    const std::size_t mark = lineCount();
    static constexpr char kCommand[] = "dump\n";
    if (write(m_stdinFd, kCommand, sizeof kCommand - 1) !=
        static_cast<ssize_t>(sizeof kCommand - 1)) {
        return states;
    }
    // A timeout gives the same empty list as a simulator without devices.
    if (!waitForLine([](const std::string& line) { return line == "end-of-state"; }, timeout,
                     mark)) {
        return states;
    }
    std::lock_guard lock(m_mutex);
    for (std::size_t i = mark; i < m_lines.size() && m_lines[i] != "end-of-state"; ++i) {
        if (m_lines[i].rfind("state ", 0) == 0) states.push_back(m_lines[i]);
    }
    return states;
}

std::optional<std::string> SimulatorProcess::deviceState(std::string_view mac,
                                                         std::chrono::milliseconds timeout) {
    // The space after the MAC ends the field, so only a whole address matches.
    const std::string key = "state mac=" + std::string(mac) + " ";
    for (std::string& line : deviceStates(timeout)) {
        if (line.rfind(key, 0) == 0) return line;
    }
    return std::nullopt;
}

// Not a plain query: waitpid collects the ended child and its status, which works only once, so
// m_exited remembers it.
bool SimulatorProcess::running() const {
    if (m_pid < 0 || m_exited) return false;
    int status = 0;
    const pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
        m_exited = true;
        m_exitStatus = status;
        return false;
    }
    return done == 0;
}

// Signals go out only after running() has found the child not yet collected, so its pid cannot
// belong to another process. The log stays readable afterwards.
int SimulatorProcess::stop(std::chrono::milliseconds grace) {
    if (m_pid < 0) return -1;
    if (running()) {
        kill(m_pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + grace;
        while (running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (running()) {
            kill(m_pid, SIGKILL);
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_exited = true;
            m_exitStatus = status;
        }
    }
    if (m_stdinFd >= 0) close(m_stdinFd);
    m_stdinFd = -1;
    if (m_reader.joinable()) m_reader.join();
    m_pid = -1;
    return m_exitStatus;
}

std::string SimulatorProcess::tail(std::size_t count) const {
    std::lock_guard lock(m_mutex);
    std::string text;
    // With 50 lines and count 20 this starts at 30; with 5 lines at 0, since the unsigned
    // difference would wrap.
    for (std::size_t i = m_lines.size() > count ? m_lines.size() - count : 0; i < m_lines.size();
         ++i) {
        text += "  " + m_lines[i] + "\n";
    }
    return text;
}

}  // namespace zelk::test
