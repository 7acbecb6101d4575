/*
 * Builds the command-line parser from one table of commands, parses the arguments and runs the
 * command they name. Each row yields a subcommand and a command object that adds its own options;
 * after the parse, the matching object runs on the caller's streams and returns the exit code.
 * Help, version and parse errors return before a command runs. A command can end its output early
 * through endOutput.
 */
#include "cli/zelkctl.h"

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iterator>

#include "cli/book_commands.h"
#include "cli/check_commands.h"
#include "cli/command.h"
#include "cli/default_password.h"
#include "cli/doctor_command.h"
#include "cli/exit_codes.h"
#include "cli/journal_commands.h"
#include "cli/list_command.h"
#include "cli/provision_command.h"
#include "cli/set_ip_command.h"

#ifndef ZELK_VERSION
#define ZELK_VERSION "unknown"
#endif

namespace zelk::cli {
namespace {

constexpr char kExitCodeHelp[] =
    "Exit codes (every command):\n"
    "  0  success\n"
    "  1  a device refused, did not answer, answered in conflict, did not take the\n"
    "     settings or is unreachable\n"
    "     (provision: any row not ok)\n"
    "  2  usage or input error; nothing was sent\n"
    "  3  network set-up failure (socket, bind, adapter)\n"
    "See zelkctl(1).\n";

// In the order --help lists them.
const CommandEntry kCommands[] = {
    {"list", "discover the devices and print them", makeListCommand},
    {"doctor",
     "search, then say why a device may be missing: every interface, the route, the "
     "firewall, the commands that let the replies in",
     makeDoctorCommand},
    {"set-ip", "give the device with this MAC an address", makeSetIpCommand},
    {"check", "wait until ADDRESS accepts a connection on port 80", makeCheckCommand},
    {"open", "check the device, then open its web pages", makeOpenCommand},
    {"provision", "give each device of a CSV file (mac,ip,mask,gateway) its address",
     makeProvisionCommand},
    {"history", "print the journal of address changes, oldest first", makeHistoryCommand},
    {"undo", "give the device back the settings it had before its last change", makeUndoCommand},
    {"label", "give the device with this MAC a label of your own", makeLabelCommand},
    {"note", "keep a note on the device with this MAC", makeNoteCommand},
    {"book", "print the device book: every device remembered", makeBookCommand},
};

}  // namespace

void endOutput(CliStreams& io) {
    io.out.flush();
    if (io.outDescriptor < 0 || !io.out) return;
    // In place of the descriptor rather than closed: a file opened later must not take its
    // number and receive what is written to out.
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Without /dev/null the descriptor stays as it is, and the reader meets the end of the output
    // only when it is closed otherwise.
    if (nowhere < 0) return;
    ::dup2(nowhere, io.outDescriptor);
    ::close(nowhere);
    // Marks the descriptor as let go: a second call only flushes.
    io.outDescriptor = -1;
}

int runZelkctl(const std::vector<std::string>& args, CliStreams& io) {
    CLI::App app{
        "zelkctl: find Zelk devices on the local network and set their addresses, from the "
        "command line or a script.",
        "zelkctl"};
    app.set_version_flag("--version", std::string("zelkctl ") + ZELK_VERSION);
    app.require_subcommand(1);
    app.footer(kExitCodeHelp);

    // Pairs the parser's subcommand, which app owns, with the command whose members its options
    // write to. The unique_ptr keeps the command at one address while the vector grows and moves
    // its rows.
    struct Registered {
        CLI::App* subcommand;
        std::unique_ptr<Command> command;
    };
    std::vector<Registered> registered;
    for (const CommandEntry& entry : kCommands) {
        Registered r{app.add_subcommand(entry.name, entry.summary), entry.make()};
        r.command->addOptions(*r.subcommand);
        registered.push_back(std::move(r));
    }

    // CLI11 takes a vector of arguments last one first, without the program's name: zelkctl set-ip
    // M A is handed over as A, M, set-ip. The size test covers an empty args, where begin() + 1
    // would lie past the end.
    std::vector<std::string> reversed(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
    std::reverse(reversed.begin(), reversed.end());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // Requests for help and the version arrive as exceptions too, with code 0. CLI11's various
        // error codes all become the one usage code, as the exit codes in the help promise.
        const int code = app.exit(e, io.out, io.err);
        return code == 0 ? ExitSuccess : ExitUsage;
    }

    // The default device password is the window's setting.
    useWindowPasswordSetting();

    for (Registered& r : registered)
        if (r.subcommand->parsed()) return r.command->run(io);
    return ExitUsage;  // require_subcommand(1) lets none through
}

}  // namespace zelk::cli
