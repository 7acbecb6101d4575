// zelkctl: the engine from the command line; see docs/man/zelkctl.1.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "cli/zelkctl.h"
#include "registry/large_blocks.h"

int main(int argc, char** argv) {
    zelk::returnLargeBlocksWhenFreed();
    std::ios::sync_with_stdio(false);
    // Past a file size limit a write is to fail (and the device book keep its old file),
    // not to end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    zelk::cli::CliStreams io{std::cin,
                             std::cout,
                             std::cerr,
                             isatty(STDIN_FILENO) == 1,
                             isatty(STDOUT_FILENO) == 1,
                             isatty(STDERR_FILENO) == 1,
                             STDIN_FILENO,
                             STDOUT_FILENO};
    int code = zelk::cli::runZelkctl(std::vector<std::string>(argv, argv + argc), io);
    std::cout.flush();
    // A result that never reached its reader (a full disk, a closed pipe, /dev/full) is no
    // success.
    if (!std::cout) {
        std::cerr << "zelkctl: cannot write to standard output (a full disk or a closed pipe?): "
                     "the results were not all written\n";
        if (code == 0) code = 1;
    }
    std::cerr.flush();
    // The engine's objects are not torn down, as in the window program.
    std::_Exit(code);
}
