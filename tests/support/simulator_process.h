// Runs zelk-devsim as a child process for a test, in the test's own network namespace.
//
//   zelk::test::requireNetworkNamespace();
//   zelk::test::SimulatorProcess sim;
//   ASSERT_TRUE(sim.start({"--devices", "3"}));
//   // or: ASSERT_TRUE(sim.startWithConfig(nlohmann::json{{"devices", {...}}}));
//   ... talk to the devices ...
//   EXPECT_TRUE(sim.waitForLine("SetAddressRequest", std::chrono::seconds(2)));
//
// Threads: a background reader collects the child's log lines (its stdout) from start to
// exit; logLines, lineCount and waitForLine may be called from any thread. The destructor
// stops the child (SIGTERM, then SIGKILL after a grace period) and joins the reader.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zelk::test {

// The zelk-devsim executable this build made.
const char* simulatorPath();

class SimulatorProcess {
  public:
    SimulatorProcess() = default;
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Starts zelk-devsim with these arguments (not counting the program name) and waits for
    // its "ready" line. Fails, with the reason and the child's last lines, when the child
    // cannot be started, exits early, or is not ready within readyTimeout, and at once
    // outside scripts/netns-run. The log is read from the child's standard output, so the
    // arguments must not hold --log.
    ::testing::AssertionResult start(
        const std::vector<std::string>& args,
        std::chrono::milliseconds readyTimeout = std::chrono::seconds(20));
    // Writes the config to a temporary file (removed by the destructor) and starts the
    // simulator with "--config FILE" followed by extraArgs.
    ::testing::AssertionResult startWithConfig(
        const nlohmann::json& config, const std::vector<std::string>& extraArgs = {},
        std::chrono::milliseconds readyTimeout = std::chrono::seconds(20));

    // Every line logged so far, oldest first, without line ends.
    std::vector<std::string> logLines() const;
    std::size_t lineCount() const;
    // Waits until a line at index fromLine or later matches, and returns it; none after the
    // timeout or when the child has exited without such a line. Pass lineCount() taken
    // before an action as fromLine to see only the lines the action caused.
    std::optional<std::string> waitForLine(const std::function<bool(const std::string&)>& match,
                                           std::chrono::milliseconds timeout,
                                           std::size_t fromLine = 0);
    std::optional<std::string> waitForLine(std::string_view substring,
                                           std::chrono::milliseconds timeout,
                                           std::size_t fromLine = 0);
    // Lines at index fromLine or later that contain the substring.
    std::vector<std::string> linesContaining(std::string_view substring,
                                             std::size_t fromLine = 0) const;

    // Asks the running simulator for its devices' current state (the "state" lines of its
    // "dump" command; see docs/simulator.md). The simulator first handles every datagram
    // it has received, so this is also a barrier: afterwards the log holds the lines of
    // everything sent to it before the call. One line per device, in configuration order:
    //   state mac=02:5A:00:00:00:01 ip=127.1.0.1 mask=255.0.0.0 gw=127.0.0.1 web=serving
    std::vector<std::string> deviceStates(
        std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The state line of the device with this MAC text (as formatMac writes it), if any.
    std::optional<std::string> deviceState(
        std::string_view mac, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    bool running() const;
    pid_t pid() const { return m_pid; }
    // SIGTERM, then SIGKILL when the child has not exited after the grace period. Returns
    // the exit status as waitpid gives it (0 for a clean exit), or -1 when nothing ran.
    int stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

  private:
    void readLoop(int fd);
    std::string tail(std::size_t count) const;

    pid_t m_pid = -1;
    int m_stdinFd = -1;
    mutable int m_exitStatus = -1;  // as waitpid gives it
    mutable bool m_exited = false;
    std::string m_configPath;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    bool m_eof = false;
};

}  // namespace zelk::test
