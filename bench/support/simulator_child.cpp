/*
 * Runs the simulator as a child that logs to a temporary file, which start polls for readiness,
 * lines rereads from the top and stop deletes after reaping the child.
 */
#include "support/simulator_child.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

extern char** environ;

namespace zelk::bench {

bool SimulatorChild::start(std::vector<std::string> args, std::chrono::milliseconds wait) {
    char path[] = "/tmp/zelk-bench-devsim-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return false;
    close(fd);
    m_log = path;
    args.insert(args.begin(), ZELK_DEVSIM_PATH);
    args.insert(args.end(), {"--web", "refuse", "--log", m_log});
    std::vector<char*> argv;
    // These pointers reach into the strings of args, so args must not change before the spawn.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        m_pid = -1;
        return false;
    }
    constexpr auto kPoll = std::chrono::milliseconds(50);
    for (auto waited = std::chrono::milliseconds(0); waited < wait; waited += kPoll) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            // The child is already reaped here, so its pid is forgotten lest stop signal a reused
            // one.
            m_pid = -1;
            return false;
        }
        if (!lines("ready").empty()) return true;
        std::this_thread::sleep_for(kPoll);
    }
    // On a timeout the child still runs; m_pid is kept so that stop can end it.
    return false;
}

std::vector<std::string> SimulatorChild::lines(const std::string& prefix) const {
    std::vector<std::string> found;
    std::ifstream log(m_log);
    for (std::string line; std::getline(log, line);)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

void SimulatorChild::stop() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    // Also removes the log of a child that never started.
    if (!m_log.empty()) unlink(m_log.c_str());
    m_log.clear();
}

}  // namespace zelk::bench
