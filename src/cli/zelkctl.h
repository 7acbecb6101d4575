// zelkctl: the engine of Zelk Node Setup from the command line (list, set-ip, check, open,
// provision). main() hands it the process's streams; the tests hand it string streams.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

namespace zelk::cli {

struct CliStreams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool inIsTerminal = false;
    bool outIsTerminal = false;
    bool errIsTerminal = false;
    int inDescriptor = -1;  // the descriptor behind in, when there is one: its wait is bounded
    // The descriptor behind out, when there is one: endOutput lets it go.
    int outDescriptor = -1;
};

// Flushes out and, when all of it was written, lets its descriptor go (what is written
// later goes nowhere), so that a reader of a pipe meets the output's end before the
// command's remaining work is done. A failed write stays for the caller to see.
void endOutput(CliStreams& io);

// args[0] is the program's name. Returns the exit code (exit_codes.h).
int runZelkctl(const std::vector<std::string>& args, CliStreams& io);

}  // namespace zelk::cli
