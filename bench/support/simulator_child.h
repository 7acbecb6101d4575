// zelk-devsim as a child process of a benchmark. It logs to a file of its own, read only
// when asked, so that no reader thread competes with what is measured (the tests'
// SimulatorProcess reads a pipe).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace zelk::bench {

class SimulatorChild {
  public:
    SimulatorChild() = default;
    SimulatorChild(const SimulatorChild&) = delete;
    SimulatorChild& operator=(const SimulatorChild&) = delete;
    ~SimulatorChild() { stop(); }

    // args: the simulator's options; "--web refuse" and "--log FILE" are added. True once it
    // logs "ready"; false when it cannot start, ends first or is not ready within wait.
    bool start(std::vector<std::string> args,
               std::chrono::milliseconds wait = std::chrono::seconds(30));
    // The log's lines that start with prefix, as written so far.
    std::vector<std::string> lines(const std::string& prefix) const;
    // SIGTERM, then waits for its end; the log goes too.
    void stop();

  private:
    pid_t m_pid = -1;
    std::string m_log;
};

}  // namespace zelk::bench
