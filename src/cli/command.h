// One zelkctl command: its own options, registered on its CLI11 subcommand, and what it does
// with them. zelkctl.cpp holds the table of every command's name, summary and maker.
#pragma once

#include <memory>

namespace CLI {
class App;
}

namespace zelk::cli {

struct CliStreams;

class Command {
  public:
    virtual ~Command() = default;
    // Binds the command's arguments and options to its own fields.
    virtual void addOptions(CLI::App& command) = 0;
    // Returns the exit code (exit_codes.h).
    virtual int run(CliStreams& io) = 0;
};

struct CommandEntry {
    const char* name;
    const char* summary;
    std::unique_ptr<Command> (*make)();
};

}  // namespace zelk::cli
