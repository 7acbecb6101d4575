#include "cli/browser.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace zelk::cli {

bool openInBrowser(const std::string& url, std::string& error) {
    const char* program = "xdg-open";
    char* const argv[] = {const_cast<char*>(program), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = -1;
    if (const int code = posix_spawnp(&child, program, nullptr, nullptr, argv, environ);
        code != 0) {
        error = std::string("cannot start xdg-open: ") + std::strerror(code);
        return false;
    }
    // xdg-open normally hands the address over and ends at once; one that is still running
    // after a while has started a browser that keeps it, which is not waited for.
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
            error = WIFEXITED(status) ? "xdg-open could not open it (exit code " +
                                            std::to_string(WEXITSTATUS(status)) + ")"
                                      : std::string("xdg-open ended abnormally");
            return false;
        }
        if (done < 0) return true;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

}  // namespace zelk::cli
