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
};

// args[0] is the program's name. Returns the exit code (exit_codes.h).
int runZelkctl(const std::vector<std::string>& args, CliStreams& io);

}  // namespace zelk::cli
