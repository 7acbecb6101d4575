/*
 * Holds the options that several commands share: each group registers itself on a CLI11 subcommand
 * and later turns the parsed values into something usable. For adapters, choose must run before
 * openSession, since it stores the discovery options that openSession reads back. Passwords come
 * from a file, from standard input or from the stored default, in that order. The readers write
 * their own errors to the error stream, so a caller only needs to act on false.
 */
#include "cli/command_options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "cli/default_password.h"
#include "cli/discovery_session.h"
#include "cli/password_input.h"
#include "cli/zelkctl.h"
#include "net/discovery_options.h"
#include "settings/setting_keys.h"
#include "settings/settings_file.h"

namespace zelk::cli {
namespace {

// The --timeout value also bounds the wait for a password: 1.5 gives 1500 ms, and without the
// option it is 120 s.
std::chrono::milliseconds passwordWait(std::optional<double> timeout) {
    return std::chrono::milliseconds(std::llround(timeout.value_or(120.0) * 1000));
}

}  // namespace

const CLI::Validator& finiteNumber() {
    static const CLI::Validator validator(
        [](std::string& text) {
            char* end = nullptr;
            // strtod accepts the words "nan" and "inf", and overflows 1e999 to infinity; isfinite
            // refuses all three. To CLI11 an empty string means the value passed.
            const double value = std::strtod(text.c_str(), &end);
            return std::isfinite(value) ? std::string() : "not a finite number: " + text;
        },
        "FINITE");
    return validator;
}

void AdapterOptions::addTo(CLI::App& command, ReplyPortDefault portDefault) {
    command.add_option("--adapter", adapters,
                       "local address or interface name to discover through; repeatable "
                       "(default: all, every usable adapter)");
    command
        .add_option("--requests", requests,
                    "send the discovery request N times per adapter, 250 ms apart (default 1)")
        ->check(CLI::Range(1, kMaxDiscoveryRequests));
    const bool windowSetting = portDefault == ReplyPortDefault::WindowSetting;
    // -1 marks the option as not given. The range check below admits only 0 to 65535, so no user
    // can enter it, and 0 remains a real choice meaning any port.
    if (windowSetting) replyPort = -1;
    command
        .add_option("--reply-port", replyPort,
                    windowSetting ? "local UDP port the replies come back to (default: the "
                                    "window's setting Discovery/ReplyPort, 0 for any)"
                                  : "local UDP port the replies come back to, for a narrow "
                                    "firewall rule (default 0: any)")
        ->check(CLI::Range(0, 65535));
}

bool AdapterOptions::choose(AdapterSelection& chosen, std::ostream& err, int waitSeconds) const {
    // A negative replyPort means that the window's setting decides. Commands with the other
    // default start from a port that is not negative unless their field was changed, and then the
    // setting is not read.
    const auto port = static_cast<std::uint16_t>(
        replyPort >= 0 ? replyPort : readIntegerSetting(kDiscoveryReplyPortSetting, 0, 65535));
    setDiscoveryOptions({requests, port, waitSeconds});
    std::string error;
    const auto resolved = resolveAdapters(adapters, error);
    if (!resolved) err << "zelkctl: " << error << '\n';
    // On failure chosen is left untouched, so it must not be used after a false.
    if (resolved) chosen = *resolved;
    return resolved.has_value();
}

// Takes the port from the stored options and not from replyPort, which may still be -1.
bool AdapterOptions::openSession(DiscoverySession& session, const AdapterSelection& chosen) const {
    return session.open(chosen, discoveryOptions().replyPort);
}

void PasswordOptions::addTo(CLI::App& command) {
    auto* fileOption = command.add_option("--password-file", file,
                                          "read the device password from the first line of FILE");
    auto* in = command.add_flag("--password-stdin", fromStdin,
                                "read the device password from standard input");
    // Giving both options is a parse error, so the order in which readGiven tests them never has
    // to settle a conflict.
    fileOption->excludes(in);
}

// given tells the caller where the password came from: true for an option, false for the default.
// It is set before the default is read, so it is valid even when that read fails.
bool PasswordOptions::read(std::string& password, bool& given, std::optional<double> timeout,
                           CliStreams& io) const {
    std::optional<std::string> typed;
    if (!readGiven(typed, timeout, io)) return false;
    given = typed.has_value();
    if (typed) {
        password = std::move(*typed);
        return true;
    }
    std::string error;
    if (readDefaultPassword(password, error)) return true;
    io.err << "zelkctl: " << error << '\n';
    return false;
}

// True means only that nothing failed. With neither option given, password is left as it was, so
// the caller must test the optional as well.
bool PasswordOptions::readGiven(std::optional<std::string>& password, std::optional<double> timeout,
                                CliStreams& io) const {
    std::string text, error;
    if (!file.empty()) {
        std::string warning;
        const bool read = readPasswordFile(file, text, error, warning, passwordWait(timeout));
        // Written before the result is looked at, so a warning appears even when the read then
        // fails.
        if (!warning.empty()) io.err << "zelkctl: warning: " << warning << '\n';
        if (!read) {
            io.err << "zelkctl: " << error << '\n';
            return false;
        }
        password = std::move(text);
    } else if (fromStdin) {
        // The terminal flag and the descriptor go along with the stream, as the stream alone
        // reveals neither.
        if (!readPasswordStream(io.in, io.inIsTerminal, io.inDescriptor, passwordWait(timeout),
                                text, error)) {
            io.err << "zelkctl: " << error << '\n';
            return false;
        }
        password = std::move(text);
    }
    return true;
}

// Both checks are needed: a NaN compares false against either bound, so a range test by comparison
// does not catch it.
void addTimeout(CLI::App& command, std::optional<double>& timeout) {
    command
        .add_option("--timeout", timeout,
                    "seconds the reachability check keeps trying (default 120)")
        ->check(finiteNumber())
        ->check(CLI::Range(0.1, 86400.0));
}

// The bounds come from the discovery constants, but the help text spells them out and must be
// changed along with them.
void addWait(CLI::App& command, int& waitSeconds) {
    command
        .add_option("--wait", waitSeconds,
                    "let the search last up to SECONDS while devices keep answering (10 to 120; "
                    "default 10)")
        ->check(CLI::Range(kMinPassSeconds, kMaxPassSeconds));
}

void addFormat(CLI::App& command, std::string& format) {
    command.add_option("--format", format, "table, json or csv")
        ->check(CLI::IsMember({"table", "json", "csv"}));
}

// An empty format means the option was not given, and the kind of output decides. Otherwise the
// result is dereferenced untested, which relies on the IsMember check in addFormat: a name added
// there must also be one that parseOutputFormat knows.
OutputFormat chosenFormat(const std::string& format, bool outIsTerminal) {
    return format.empty() ? defaultOutputFormat(outIsTerminal) : *parseOutputFormat(format);
}

}  // namespace zelk::cli
