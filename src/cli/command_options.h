// The option groups several zelkctl commands share (adapters, password, timeout, format),
// their CLI11 set-up and their reading; each command holds the groups it takes.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/device_output.h"

namespace CLI {
class App;
class Validator;
}  // namespace CLI

namespace zelk::cli {

struct AdapterSelection;
struct CliStreams;
class DiscoverySession;

// nan passes any range check (every comparison with it is false), and inf is no time.
const CLI::Validator& finiteNumber();

struct AdapterOptions {
    // What a command without --reply-port listens on.
    enum class ReplyPortDefault {
        AnyPort,
        // The window's Discovery/ReplyPort, for a command that speaks of the window's rule.
        WindowSetting,
    };

    std::vector<std::string> adapters;  // none: all
    int requests = 1;
    int replyPort = 0;  // -1: --reply-port not given under ReplyPortDefault::WindowSetting

    void addTo(CLI::App& command, ReplyPortDefault portDefault = ReplyPortDefault::AnyPort);
    // Fails with a message when a given --adapter names no local adapter. Sets the search's
    // options from the command line too (waitSeconds 0: the pass's usual bound); the reply
    // port is then discoveryOptions().replyPort.
    bool choose(AdapterSelection& adapters, std::ostream& err, int waitSeconds = 0) const;
    bool openSession(DiscoverySession& session, const AdapterSelection& adapters) const;
};

struct PasswordOptions {
    std::string file;
    bool fromStdin = false;

    void addTo(CLI::App& command);
    // The password to send: the one given, else the default (the window's setting, which
    // is then read at once, before anything is sent). timeout bounds the wait for the file.
    bool read(std::string& password, bool& given, std::optional<double> timeout,
              CliStreams& io) const;

  private:
    bool readGiven(std::optional<std::string>& password, std::optional<double> timeout,
                   CliStreams& io) const;
};

void addTimeout(CLI::App& command, std::optional<double>& timeout);
// --wait: the pass's bound lifted to up to SECONDS while devices keep answering.
void addWait(CLI::App& command, int& waitSeconds);
void addFormat(CLI::App& command, std::string& format);
// The --format given, else what suits the output (a table on a terminal).
OutputFormat chosenFormat(const std::string& format, bool outIsTerminal);

}  // namespace zelk::cli
