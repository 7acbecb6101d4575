/*
 * Prepares the descriptors and then runs the event loop until a signal or an epoll failure ends
 * it. setUp must succeed before run is called. Each pass of the loop sleeps until a descriptor is
 * ready or the nearest deadline comes, passes ready descriptors to their handlers, and then sends
 * what is due. Received datagrams feed m_queue, and both the loop and the dump command empty it
 * through sendDue.
 */
#include "devsim/simulator_runtime.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "devsim/error_text.h"

namespace zelk::devsim {
namespace {

const char* webModeText(WebMode mode) {
    switch (mode) {
        case WebMode::Serve:
            return "serving";
        case WebMode::Refuse:
            return "refusing";
        case WebMode::NeverAnswer:
            return "never-answer";
    }
    return "?";
}

// Adds the flag to those already set, so the descriptor's other modes survive.
void setNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

}  // namespace

// m_web has one entry per device, under the same index as devices().
SimulatorRuntime::SimulatorRuntime(DeviceSimulator& simulator, std::FILE* log)
    : m_simulator(simulator), m_log(log), m_web(simulator.devices().size()) {}

// Descriptors that were never opened are still -1 and are skipped, so this also works after setUp
// failed halfway. The log stays open, since the caller flushes it afterwards.
SimulatorRuntime::~SimulatorRuntime() {
    for (const WebState& web : m_web) {
        for (int fd : {web.listener, web.filler}) {
            if (fd >= 0) close(fd);
        }
    }
    for (const auto& [fd, connection] : m_connections) close(fd);
    for (int fd : {m_udp, m_signals, m_epoll}) {
        if (fd >= 0) close(fd);
    }
}

// The monotonic clock keeps due times right when the wall clock is changed.
std::int64_t SimulatorRuntime::nowNs() const {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Goes only into the stream's buffer; the line reaches the reader at the next flush.
void SimulatorRuntime::logLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), m_log);
    std::fputc('\n', m_log);
}

bool SimulatorRuntime::setUp(std::string& error) {
    if (!raiseFileLimit(error)) return false;
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0) {
        error = "cannot create the event loop: " + errorText(errno);
        return false;
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Blocked signals stay pending for the signalfd to read. Without this, SIGTERM or SIGINT would
    // end the process by default action, before the log is flushed.
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client has closed then fails with EPIPE instead of killing the
    // process.
    signal(SIGPIPE, SIG_IGN);
    m_signals = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = m_signals;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_signals, &event);
    event.data.fd = STDIN_FILENO;
    // Standard input carries the control commands when it is a pipe (as from the tests). A
    // terminal is left alone: reading it from the background would stop the process.
    struct stat input {};
    m_stdinOpen = fstat(STDIN_FILENO, &input) == 0 &&
                  (S_ISFIFO(input.st_mode) || S_ISSOCK(input.st_mode)) &&
                  epoll_ctl(m_epoll, EPOLL_CTL_ADD, STDIN_FILENO, &event) == 0;
    // readCommands reads until nothing is left, so a blocking pipe would hang the whole loop
    // there.
    if (m_stdinOpen) setNonBlocking(STDIN_FILENO);

    if (!openDiscoverySocket(error)) return false;
    for (std::size_t i = 0; i < m_web.size(); ++i) {
        if (!openWeb(i, error)) return false;
    }
    return true;
}

// Collects input until the pipe is empty, then runs each complete line. After "dump\r\ndu" it runs
// "dump" and keeps "du" until the rest of that line arrives.
void SimulatorRuntime::readCommands() {
    char buffer[1024];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got > 0) {
            m_commandBuffer.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            // A pipe at end of input stays ready for ever, so leaving it in the epoll set would
            // make the loop spin.
            epoll_ctl(m_epoll, EPOLL_CTL_DEL, STDIN_FILENO, nullptr);
            m_stdinOpen = false;
        }
        break;
    }
    std::size_t end;
    while ((end = m_commandBuffer.find('\n')) != std::string::npos) {
        std::string command = m_commandBuffer.substr(0, end);
        m_commandBuffer.erase(0, end + 1);
        if (!command.empty() && command.back() == '\r') command.pop_back();
        if (command == "dump") {
            dumpState();
        } else if (!command.empty()) {
            logLine("error unknown command (try \"dump\")");
        }
    }
    // What is left here has no line end; the cap keeps endless input without one from growing the
    // buffer.
    if (m_commandBuffer.size() > 4096) m_commandBuffer.clear();
}

void SimulatorRuntime::dumpState() {
    // Whatever arrived before the command is handled first, and what is due is sent, so a
    // test can use the dump as a barrier for the log.
    receiveDatagrams();
    while (!m_queue.empty() && m_queue.top().dueNs <= nowNs()) sendDue();
    const auto& devices = m_simulator.devices();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const DeviceConfig& d = devices[i].config;
        const char* web = d.ip == 0 ? "none" : webModeText(d.web);
        std::string line = "state mac=" + macString(d.mac) + " ip=" + ipv4String(d.ip) +
                           " mask=" + ipv4String(d.mask) + " gw=" + ipv4String(d.gateway) +
                           " web=" + web;
        if (devices[i].pending) line += " pending=" + ipv4String(devices[i].pending->ip);
        logLine(line);
    }
    logLine("end-of-state");
}

int SimulatorRuntime::run() {
    logLine("ready");
    std::fflush(m_log);
    epoll_event events[64];
    for (;;) {
        int timeoutMs = sweepConnections();
        // Shortens the timeout to the given deadline; -1 means no limit yet, and a past deadline
        // gives 0. Rounding is upwards: 1,200,000 ns becomes 2 ms, because 1 ms would wake the
        // loop too early and leave it polling with nothing to do.
        const auto nextAt = [&](std::int64_t dueNs) {
            const std::int64_t wait = dueNs - nowNs();
            const int dueMs = wait <= 0 ? 0 : static_cast<int>((wait + 999'999) / 1'000'000);
            if (timeoutMs < 0 || dueMs < timeoutMs) timeoutMs = dueMs;
        };
        if (!m_queue.empty()) nextAt(m_queue.top().dueNs);
        if (m_chatterTo) nextAt(m_chatterDueNs);
        const int n = epoll_wait(m_epoll, events, 64, timeoutMs);
        // An interrupted wait is no failure: n is -1, the event loop below runs zero times, and
        // the timed work still gets its turn.
        if (n < 0 && errno != EINTR) {
            logLine("error event loop: " + errorText(errno));
            std::fflush(m_log);
            return 1;
        }
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            // Stops at once: events later in this batch and sends still queued are abandoned.
            if (fd == m_signals) {
                signalfd_siginfo info{};
                [[maybe_unused]] const ssize_t got = read(m_signals, &info, sizeof info);
                logLine("stopping signal=" + std::to_string(info.ssi_signo));
                std::fflush(m_log);
                return 0;
            }
            if (fd == m_udp) {
                receiveDatagrams();
            } else if (fd == STDIN_FILENO) {
                readCommands();
            } else if (m_listenerDevice.count(fd)) {
                acceptConnections(fd);
            } else if (m_connections.count(fd)) {
                serveConnection(fd);
            }
        }
        // Sends are taken in batches so that a burst does not starve requests and signals.
        sendDue();
        if (m_chatterTo && nowNs() >= m_chatterDueNs) {
            sendChatter();
            // Counted from the previous due time, not from now, so a late pass does not shift the
            // rhythm: with a 100 ms period, a batch due at 500 and sent at 530 is followed by one
            // due at 600.
            m_chatterDueNs += std::int64_t{m_simulator.run().chatterEveryMs} * 1'000'000;
        }
        // One flush per pass, before the next sleep, lets a reader of the log see the lines
        // without a write per line.
        std::fflush(m_log);
    }
}

}  // namespace zelk::devsim
