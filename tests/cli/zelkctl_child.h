// zelkctl as a child process of the test (the program itself, where runZelkctl runs it in this
// process) on descriptors the test chooses: for a test that reads its output while it runs,
// signals it halfway, or gives it a pipe or a terminal. Needs ZELKCTL_PATH.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace zelk::test {

// Waits at most limit for child to end (status as waitpid gives it); a child still running
// then is killed and false returned.
inline bool childEndsWithin(pid_t child, std::chrono::milliseconds limit, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        if (waitpid(child, &status, WNOHANG) == child) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
}

// The child's standard streams; -1 keeps the test's own. Open them with O_CLOEXEC: only
// these three reach the program.
struct ChildStreams {
    int in = -1, out = -1, err = -1;
};

class ZelkctlChild {
  public:
    ZelkctlChild(const std::vector<std::string>& args, ChildStreams streams) {
        // Built before the fork: the child of a threaded process only dups and execs.
        std::vector<char*> argv = {const_cast<char*>("zelkctl")};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            if (streams.in >= 0) dup2(streams.in, STDIN_FILENO);
            if (streams.out >= 0) dup2(streams.out, STDOUT_FILENO);
            if (streams.err >= 0) dup2(streams.err, STDERR_FILENO);
            execv(ZELKCTL_PATH, argv.data());
            _exit(127);
        }
    }
    ZelkctlChild(const ZelkctlChild&) = delete;
    ZelkctlChild& operator=(const ZelkctlChild&) = delete;
    ~ZelkctlChild() {
        int status = 0;
        if (!m_ended) endsWithin(std::chrono::milliseconds(0), status);
    }

    bool started() const { return m_pid > 0; }
    void signal(int number) const { kill(m_pid, number); }
    bool endsWithin(std::chrono::milliseconds limit, int& status) {
        if (m_pid <= 0) return false;
        m_ended = true;
        return childEndsWithin(m_pid, limit, status);
    }

  private:
    pid_t m_pid = -1;
    bool m_ended = false;
};

// What fd gives until every writer has closed it.
inline std::string readToEnd(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

}  // namespace zelk::test
