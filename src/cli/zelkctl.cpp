#include "cli/zelkctl.h"

#include <arpa/inet.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include "cli/book_commands.h"
#include "cli/bounded_input.h"
#include "cli/browser.h"
#include "cli/change_checks.h"
#include "cli/change_history.h"
#include "cli/default_password.h"
#include "cli/device_output.h"
#include "cli/discovery_session.h"
#include "cli/doctor_command.h"
#include "cli/exit_codes.h"
#include "cli/interruption.h"
#include "cli/password_input.h"
#include "cli/watch.h"
#include "export/device_text.h"
#include "export/provision_file.h"
#include "net/adapter_set.h"
#include "net/address_assignment.h"
#include "net/change_verification.h"
#include "net/discovery_options.h"
#include "net/engine_timings.h"
#include "net/local_adapters.h"
#include "net/pinger.h"
#include "protocol/address_text.h"
#include "protocol/reply_decoder.h"

#ifndef ZELK_VERSION
#define ZELK_VERSION "unknown"
#endif

namespace zelk::cli {
namespace {

std::chrono::milliseconds g_settlePause{2000};

constexpr char kExitCodeHelp[] =
    "Exit codes (every command):\n"
    "  0  success\n"
    "  1  a device refused, did not answer, answered in conflict, did not take the\n"
    "     settings or is unreachable\n"
    "     (provision: any row not ok)\n"
    "  2  usage or input error; nothing was sent\n"
    "  3  network set-up failure (socket, bind, adapter)\n"
    "See zelkctl(1).\n";

// A device's own text (a refusal's message), for one line of output.
std::string deviceMessage(const char* message) {
    return visibleText(
        toValidUtf8(std::string_view(message, strnlen(message, kMessageBufferSize))));
}

std::string conflictText(const AnswerConflict& conflict) {
    return "conflicting answers from " + ipv4String(conflict.first) + " and " +
           ipv4String(conflict.second) + ": the device may not have taken the settings";
}

// Puts the engine's timings back as they were when the command ends.
class TimingsGuard {
  public:
    TimingsGuard() : m_saved(engineTimings()) {}
    ~TimingsGuard() { setEngineTimings(m_saved); }
    void setProbeDeadline(std::optional<double> seconds) {
        if (!seconds) return;
        EngineTimings timings = engineTimings();
        timings.probeDeadline = std::chrono::milliseconds(std::llround(*seconds * 1000));
        setEngineTimings(timings);
    }

  private:
    EngineTimings m_saved;
};

std::string secondsText(std::chrono::milliseconds duration) {
    std::ostringstream text;
    text << duration.count() / 1000.0 << " s";
    return text.str();
}

// The options shared by the commands; each command registers the ones it takes.
struct Options {
    std::vector<std::string> adapters;  // none: all
    int requests = 1;
    int replyPort = 0;
    int waitSeconds = 0;  // 0: the pass's usual bound
    std::string format;
    std::string sort = "ip";
    std::string mac, address, mask, gateway;
    std::string passwordFile;
    bool passwordStdin = false;
    bool noCheck = false;
    bool rawCells = false;  // list: CSV cells without the formula guard
    bool dryRun = false;
    std::optional<double> timeout;
    std::string target;  // check, open
    std::string file;    // provision
    bool watch = false;  // list
    double interval = 5;
};

class Commands {
  public:
    Commands(CliStreams& io, Options& options) : m_io(io), m_options(options) {}

    int list();
    int setIp();
    int check();
    int open();
    int provision();
    int history();
    int undo();

  private:
    // set-ip and undo: what is not given stays as the device has it.
    int changeAddress(const MacAddress& mac, std::uint32_t ip, std::optional<std::uint32_t> mask,
                      std::optional<std::uint32_t> gateway, std::string_view via);
    // Fails with a message when a given --adapter names no local adapter. Sets the search's
    // options from the command line too.
    bool adapterChoice(AdapterSelection& adapters) {
        setDiscoveryOptions({m_options.requests, static_cast<std::uint16_t>(m_options.replyPort),
                             m_options.waitSeconds});
        std::string error;
        const auto resolved = resolveAdapters(m_options.adapters, error);
        if (!resolved) m_io.err << "zelkctl: " << error << '\n';
        if (resolved) adapters = *resolved;
        return resolved.has_value();
    }
    bool openSession(DiscoverySession& session, const AdapterSelection& adapters) {
        return session.open(adapters, static_cast<std::uint16_t>(m_options.replyPort));
    }
    // The password to send: the one given, else the default (the window's setting, which
    // is then read at once, before anything is sent).
    bool password(std::string& password, bool& given) {
        std::optional<std::string> typed;
        if (!givenPassword(typed)) return false;
        given = typed.has_value();
        if (typed) {
            password = std::move(*typed);
            return true;
        }
        std::string error;
        if (readDefaultPassword(password, error)) return true;
        m_io.err << "zelkctl: " << error << '\n';
        return false;
    }
    bool givenPassword(std::optional<std::string>& password) {
        std::string text, error;
        if (!m_options.passwordFile.empty()) {
            std::string warning;
            const auto wait =
                std::chrono::milliseconds(std::llround(m_options.timeout.value_or(120.0) * 1000));
            const bool read = readPasswordFile(m_options.passwordFile, text, error, warning, wait);
            if (!warning.empty()) m_io.err << "zelkctl: warning: " << warning << '\n';
            if (!read) {
                m_io.err << "zelkctl: " << error << '\n';
                return false;
            }
            password = std::move(text);
        } else if (m_options.passwordStdin) {
            if (!readPasswordStream(m_io.in, m_io.inIsTerminal, text, error)) {
                m_io.err << "zelkctl: " << error << '\n';
                return false;
            }
            password = std::move(text);
        }
        return true;
    }
    // via: the local address to connect from (network order; 0: the chosen adapter's).
    bool reachable(std::uint32_t address, std::uint32_t via = 0) {
        const auto deadline = engineTimings().probeDeadline;
        if (m_io.errIsTerminal)
            m_io.err << "zelkctl: waiting for " << ipv4String(address)
                     << " to accept a connection on"
                     << " port 80 (up to " << secondsText(deadline) << ")...\n";
        if (Pinger::rawPing(address, nullptr, via)) return true;
        m_io.err << "zelkctl: " << ipv4String(address) << ": the device is not responding (no "
                 << "connection to port 80 within " << secondsText(deadline) << ")\n";
        return false;
    }
    // What a failed assignment's result means, in words.
    std::string failureText(int result, const char* message, const AnswerConflict& conflict) const {
        switch (result) {
            case ReplyResult::Conflict:
                return conflictText(conflict);
            case ReplyResult::NoReply:
                return "no answer within " + secondsText(engineTimings().replyWait);
            case ReplyResult::NetworkError:
                return "waiting for the answer failed (error code 2)";
            case ReplyResult::BadReply:
                return "the answer could not be read (error code 3)";
            case ReplyResult::Refused:
                return *message ? "refused: " + deviceMessage(message)
                                : "refused the password (the device sent no message)";
        }
        return "failed with error code " + std::to_string(result);
    }

    CliStreams& m_io;
    Options& m_options;
};

DeviceColumn sortColumn(const std::string& name) {
    if (name == "mac") return ColumnMac;
    if (name == "name") return ColumnName;
    if (name == "product") return ColumnModel;
    return ColumnAddress;
}

int Commands::list() {
    AdapterSelection adapter;
    if (!adapterChoice(adapter)) return ExitNetworkSetUp;
    DiscoverySession session(m_io.err);
    if (!openSession(session, adapter)) return ExitNetworkSetUp;
    const std::string adapterText = adapter.addresses.size() == 1
                                        ? ipv4String(htonl(adapter.addresses.front()))
                                        : std::string();
    if (m_options.watch && !m_options.format.empty() && m_options.format != "json") {
        m_io.err << "zelkctl: --watch prints JSON lines; --format " << m_options.format
                 << " does not go with it\n";
        return ExitUsage;
    }
    if (m_options.watch)
        return watchDevices(session,
                            std::chrono::milliseconds(std::llround(m_options.interval * 1000)),
                            adapterText, m_io);
    std::vector<const DeviceRecord*> devices;
    const bool passed = session.discover(devices, sortColumn(m_options.sort));
    const DeviceBook book = rememberSearch(devices, adapterText, m_io.err);
    const OutputFormat format = m_options.format.empty() ? defaultOutputFormat(m_io.outIsTerminal)
                                                         : *parseOutputFormat(m_options.format);
    writeDevices(m_io.out, devices, format,
                 m_options.rawCells ? CsvCells::Raw : CsvCells::FormulaGuarded, &book,
                 searchAdapterColumnText);
    m_io.out.flush();
    if (devices.empty())
        m_io.err << "zelkctl: no devices answered; a firewall must let in UDP from port 2362: "
                    "zelkctl doctor says what stops them\n";
    return passed ? ExitSuccess : ExitNetworkSetUp;
}

int Commands::setIp() {
    const auto mac = parseMac(m_options.mac);
    if (!mac) {
        m_io.err << "zelkctl: not a MAC address: " << visibleText(toValidUtf8(m_options.mac))
                 << '\n';
        return ExitUsage;
    }
    std::string_view problem;
    const auto address = parseAddressWithPrefix(m_options.address, problem);
    if (!address) {
        m_io.err << "zelkctl: " << visibleText(toValidUtf8(m_options.address)) << ": " << problem
                 << '\n';
        return ExitUsage;
    }
    std::optional<std::uint32_t> mask = address->mask;
    if (!m_options.mask.empty()) {
        const auto given = parseMask(m_options.mask);
        if (!given) {
            m_io.err << "zelkctl: not a subnet mask: " << visibleText(toValidUtf8(m_options.mask))
                     << '\n';
            return ExitUsage;
        }
        if (mask && *mask != *given) {
            m_io.err << "zelkctl: the mask " << m_options.mask << " differs from the prefix of "
                     << m_options.address << '\n';
            return ExitUsage;
        }
        mask = given;
    }
    std::optional<std::uint32_t> gateway;
    if (!m_options.gateway.empty()) {
        gateway = parseIpv4(m_options.gateway);
        if (!gateway) {
            m_io.err << "zelkctl: not a gateway address: "
                     << visibleText(toValidUtf8(m_options.gateway)) << '\n';
            return ExitUsage;
        }
        if (const char* unusable = unusableDeviceAddress(*gateway)) {
            m_io.err << "zelkctl: not a gateway address: " << unusable << '\n';
            return ExitUsage;
        }
    }
    return changeAddress(*mac, address->ip, mask, gateway, "zelkctl set-ip");
}

int Commands::changeAddress(const MacAddress& mac, std::uint32_t ip,
                            std::optional<std::uint32_t> mask, std::optional<std::uint32_t> gateway,
                            std::string_view via) {
    std::string secret;
    bool given = false;
    if (!password(secret, given)) return ExitUsage;
    AdapterSelection adapter;
    if (!adapterChoice(adapter)) return ExitNetworkSetUp;
    TimingsGuard timings;
    timings.setProbeDeadline(m_options.timeout);

    DiscoverySession session(m_io.err);
    if (!openSession(session, adapter)) return ExitNetworkSetUp;
    std::vector<DeviceRecord> devices;
    if (!session.discover(devices)) return ExitNetworkSetUp;
    const std::string name = macString(mac);
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [&](const DeviceRecord& d) { return d.mac == mac; });
    if (found == devices.end()) {
        m_io.err << "zelkctl: " << name << ": no such device answered discovery\n";
        return ExitDeviceFailure;
    }
    const DeviceRecord device = *found;

    AddressSettings settings;
    settings.mac = mac;
    settings.ip = ip;
    settings.mask = mask.value_or(device.mask);
    settings.gateway = gateway.value_or(device.gateway);
    settings.answeredOn = device.answeredOn;
    const PlannedChange planned{settings, ""};
    warnOfAddressConflicts(m_io.err, std::span(&planned, 1), devices);
    const std::uint8_t followUp = device.ip != 0 ? 1 : 0;
    char message[kMessageBufferSize] = "";
    AnswerConflict conflict;
    const int result =
        assignAddress(settings, secret.c_str(), message, followUp, nullptr, &conflict);
    std::fill(secret.begin(), secret.end(), '\0');
    if (result != ReplyResult::Ok) {
        journalChange(m_io.err, changeEntry(device, settings, failedAssignmentResult(result), via));
        m_io.err << "zelkctl: " << name << ": " << failureText(result, message, conflict) << '\n';
        if (result == ReplyResult::Refused && !given)
            m_io.err << "zelkctl: the default password was sent; give the device's own with "
                        "--password-file or --password-stdin\n";
        return ExitDeviceFailure;
    }
    m_io.out << name << ": address " << ipv4String(settings.ip) << ", mask "
             << ipv4String(settings.mask) << ", gateway " << ipv4String(settings.gateway) << '\n';
    m_io.out.flush();

    // The device's acceptance is its own word: one search must show it at the new address.
    std::this_thread::sleep_for(g_settlePause);
    session.discover(devices);
    const ChangeVerdict verdict = judgeChange(devices, settings);
    const bool verified = verdict.outcome == ChangeVerdict::Outcome::Verified;
    journalChange(m_io.err,
                  changeEntry(device, settings,
                              verified ? change_result::kVerified : change_result::kUnverified, via,
                              seenText(verdict, settings)));
    if (!verified) {
        m_io.err << "zelkctl: " << name << ": " << verdictText(verdict, settings) << '\n';
        return ExitDeviceFailure;
    }
    m_io.out << verdictText(verdict, settings) << '\n';
    m_io.out.flush();
    if (m_options.noCheck) return ExitSuccess;
    if (!reachable(settings.ip, searchAdapterAddress(device.answeredOn).value_or(0)))
        return ExitDeviceFailure;
    m_io.out << ipv4String(settings.ip) << ": reachable\n";
    return ExitSuccess;
}

int Commands::history() {
    JournalContents journal = readChangeJournal();
    if (!journal.error.empty()) {
        m_io.err << "zelkctl: " << journal.error << '\n';
        return ExitUsage;
    }
    for (const std::string& problem : journal.problems)
        m_io.err << "zelkctl: " << changeJournalPath() << ": " << problem << " (skipped)\n";
    if (!m_options.mac.empty()) {
        const auto mac = parseMac(m_options.mac);
        if (!mac) {
            m_io.err << "zelkctl: not a MAC address: " << visibleText(toValidUtf8(m_options.mac))
                     << '\n';
            return ExitUsage;
        }
        std::erase_if(journal.entries, [&](const ChangeEntry& e) { return e.mac != *mac; });
    }
    const OutputFormat format = m_options.format.empty() ? defaultOutputFormat(m_io.outIsTerminal)
                                                         : *parseOutputFormat(m_options.format);
    writeHistory(m_io.out, journal.entries, format);
    return ExitSuccess;
}

int Commands::undo() {
    const auto mac = parseMac(m_options.mac);
    if (!mac) {
        m_io.err << "zelkctl: not a MAC address: " << visibleText(toValidUtf8(m_options.mac))
                 << '\n';
        return ExitUsage;
    }
    const JournalContents journal = readChangeJournal();
    if (!journal.error.empty()) {
        m_io.err << "zelkctl: " << journal.error << '\n';
        return ExitUsage;
    }
    const auto last = lastAcceptedChange(journal.entries, *mac);
    if (!last) {
        m_io.err << "zelkctl: " << macString(*mac) << ": the change journal " << changeJournalPath()
                 << " holds no change that the device accepted; nothing was sent\n";
        return ExitUsage;
    }
    m_io.err << "zelkctl: " << macString(*mac) << ": back to the settings before the change of "
             << visibleText(last->time) << '\n';
    return changeAddress(*mac, last->before.ip, last->before.mask, last->before.gateway,
                         "zelkctl undo");
}

int Commands::check() {
    const auto address = parseIpv4(m_options.target);
    if (!address || *address == 0) {
        m_io.err << "zelkctl: not an IPv4 address: " << visibleText(toValidUtf8(m_options.target))
                 << '\n';
        return ExitUsage;
    }
    TimingsGuard timings;
    timings.setProbeDeadline(m_options.timeout);
    if (!reachable(*address)) return ExitDeviceFailure;
    m_io.out << ipv4String(*address) << ": reachable\n";
    return ExitSuccess;
}

int Commands::open() {
    std::optional<std::uint32_t> address = parseIpv4(m_options.target);
    const auto mac = address ? std::nullopt : parseMac(m_options.target);
    if ((!address || *address == 0) && !mac) {
        m_io.err << "zelkctl: neither a MAC nor an IPv4 address: "
                 << visibleText(toValidUtf8(m_options.target)) << '\n';
        return ExitUsage;
    }
    AdapterSelection adapter;
    if (!adapterChoice(adapter)) return ExitNetworkSetUp;
    TimingsGuard timings;
    timings.setProbeDeadline(m_options.timeout);
    if (mac) {
        DiscoverySession session(m_io.err);
        if (!openSession(session, adapter)) return ExitNetworkSetUp;
        std::vector<DeviceRecord> devices;
        if (!session.discover(devices)) return ExitNetworkSetUp;
        const auto device = std::find_if(devices.begin(), devices.end(),
                                         [&](const DeviceRecord& d) { return d.mac == *mac; });
        if (device == devices.end()) {
            m_io.err << "zelkctl: " << macString(*mac) << ": no such device answered discovery\n";
            return ExitDeviceFailure;
        }
        if (device->ip == 0) {
            m_io.err << "zelkctl: " << macString(*mac)
                     << ": the device has no address yet; give it "
                     << "one with: zelkctl set-ip " << macString(*mac) << " ADDRESS\n";
            return ExitDeviceFailure;
        }
        address = device->ip;
        if (!reachable(*address, searchAdapterAddress(device->answeredOn).value_or(0)))
            return ExitDeviceFailure;
    } else {
        if (adapter.addresses.size() == 1) setChosenAdapter(adapter.addresses.front());
        const bool answers = reachable(*address);
        setChosenAdapter(0);
        if (!answers) return ExitDeviceFailure;
    }
    const std::string url = "http://" + ipv4String(*address);
    std::string error;
    if (!openInBrowser(url, error)) {
        m_io.err << "zelkctl: cannot open " << url << " in a browser: " << error
                 << "; open it yourself\n";
        return ExitDeviceFailure;
    }
    m_io.out << url << '\n';
    return ExitSuccess;
}

// One row's outcome, as the report words it.
struct RowOutcome {
    // ok, not-found, refused, conflict, no-answer, unverified, unreachable, bad-reply,
    // network-error
    std::string result;
    // The device's, for refused; the senders, for conflict; what the search saw, for
    // unverified (valid UTF-8, not yet escaped).
    std::string message;
    std::uint32_t mask = 0, gateway = 0;
    std::uint32_t via = 0;  // the device's adapter, network order
    bool assigned = false;
    std::optional<DeviceRecord> before;  // the device as discovery found it
    AddressSettings settings;
};

std::string resultLine(const RowOutcome& outcome) {
    return !outcome.message.empty() ? outcome.result + ": " + visibleText(outcome.message)
                                    : outcome.result;
}

// Each row's change, for the warnings before anything is sent; rows of devices that did
// not answer are left out (nothing will be sent to them).
std::vector<PlannedChange> plannedChanges(const ProvisionFile& file,
                                          const std::vector<DeviceRecord>& devices) {
    std::vector<PlannedChange> changes;
    for (const ProvisionRow& row : file.rows) {
        if (std::none_of(devices.begin(), devices.end(),
                         [&](const DeviceRecord& d) { return d.mac == row.mac; }))
            continue;
        AddressSettings settings;
        settings.mac = row.mac;
        settings.ip = row.ip;
        changes.push_back({settings, "line " + std::to_string(row.line) + ": "});
    }
    return changes;
}

int Commands::provision() {
    const BoundedRead read = readFileAtMost(
        m_options.file, kMaxProvisionFileBytes,
        std::chrono::milliseconds(std::llround(m_options.timeout.value_or(120.0) * 1000)),
        ReadUntil::End);
    if (!read.ok || read.moreThanLimit) {
        m_io.err << "zelkctl: " << (read.ok || read.opened ? "cannot read " : "cannot open ")
                 << visibleText(toValidUtf8(read.ok ? m_options.file : read.error))
                 << (read.ok ? ": it is larger than 16 MiB, the most a provisioning file may be"
                             : "")
                 << "; nothing was sent\n";
        return ExitUsage;
    }
    const ProvisionFile file = parseProvisionFile(read.bytes);
    if (!file.errors.empty()) {
        for (const std::string& error : file.errors)
            m_io.err << m_options.file << ": " << visibleText(toValidUtf8(error)) << '\n';
        m_io.err << "zelkctl: " << file.errors.size()
                 << (file.errors.size() == 1 ? " error" : " errors") << " in " << m_options.file
                 << "; nothing was sent\n";
        return ExitUsage;
    }
    const OutputFormat format =
        m_options.format.empty() ? OutputFormat::Table : *parseOutputFormat(m_options.format);
    if (m_options.dryRun) {
        for (const ProvisionRow& row : file.rows) {
            m_io.out << "line " << row.line << ": " << row.macText << " would get "
                     << ipv4String(row.ip) << ", mask "
                     << (row.mask ? ipv4String(*row.mask) : std::string("as the device has it"))
                     << ", gateway "
                     << (row.gateway ? ipv4String(*row.gateway)
                                     : std::string("as the device has it"))
                     << '\n';
        }
        m_io.out << file.rows.size() << " rows valid; nothing was sent (dry run)\n";
        return ExitSuccess;
    }
    std::string secret;
    bool given = false;
    if (!password(secret, given)) return ExitUsage;
    AdapterSelection adapter;
    if (!adapterChoice(adapter)) return ExitNetworkSetUp;
    TimingsGuard timings;
    timings.setProbeDeadline(m_options.timeout);

    DiscoverySession session(m_io.err);
    if (!openSession(session, adapter)) return ExitNetworkSetUp;
    std::vector<DeviceRecord> devices;
    if (!session.discover(devices)) return ExitNetworkSetUp;
    warnOfAddressConflicts(m_io.err, plannedChanges(file, devices), devices);

    std::vector<RowOutcome> outcomes(file.rows.size());
    // Ctrl+C or SIGTERM stops the run at once; the report below still says which rows were
    // done and which not.
    InterruptGuard interrupt;
    for (std::size_t r = 0; r < file.rows.size(); ++r) {
        const ProvisionRow& row = file.rows[r];
        RowOutcome& outcome = outcomes[r];
        if (interrupt.interrupted()) {
            outcome.result = "not-done";
            continue;
        }
        const auto device = std::find_if(devices.begin(), devices.end(),
                                         [&](const DeviceRecord& d) { return d.mac == row.mac; });
        if (device == devices.end()) {
            outcome.result = "not-found";
            continue;
        }
        if (m_io.errIsTerminal)
            m_io.err << "zelkctl: line " << row.line << ": " << row.macText << " (" << r + 1
                     << " of " << file.rows.size() << ")\n";
        AddressSettings settings;
        settings.mac = row.mac;
        settings.ip = row.ip;
        settings.mask = row.mask.value_or(device->mask);
        settings.gateway = row.gateway.value_or(device->gateway);
        settings.answeredOn = device->answeredOn;
        outcome.via = searchAdapterAddress(device->answeredOn).value_or(0);
        outcome.mask = settings.mask;
        outcome.gateway = settings.gateway;
        outcome.before = *device;
        outcome.settings = settings;
        char message[kMessageBufferSize] = "";
        AnswerConflict conflict;
        const int result = assignAddress(settings, secret.c_str(), message, device->ip != 0 ? 1 : 0,
                                         interrupt.flag(), &conflict);
        if (interrupt.interrupted() && result == ReplyResult::NoReply) {
            outcome.result = "interrupted";
            outcome.message = "the settings were sent; whether the device took them is not known";
            continue;
        }
        switch (result) {
            case ReplyResult::Ok:
                outcome.result = "ok", outcome.assigned = true;
                break;
            case ReplyResult::Conflict:
                outcome.result = "conflict";
                outcome.message = conflictText(conflict);
                break;
            case ReplyResult::Refused:
                outcome.result = "refused";
                outcome.message =
                    toValidUtf8(std::string_view(message, strnlen(message, sizeof message)));
                break;
            case ReplyResult::NoReply:
                outcome.result = "no-answer";
                break;
            case ReplyResult::BadReply:
                outcome.result = "bad-reply";
                break;
            default:
                outcome.result = "network-error";
                break;
        }
    }
    std::fill(secret.begin(), secret.end(), '\0');

    const bool stopped = interrupt.interrupted();
    const bool anyAssigned = std::any_of(outcomes.begin(), outcomes.end(),
                                         [](const RowOutcome& o) { return o.assigned; });
    if (anyAssigned && !stopped) {
        // One search after one settling pause shows which devices took their settings.
        std::this_thread::sleep_for(g_settlePause);
        session.discover(devices);
    }
    for (RowOutcome& outcome : outcomes) {
        if (!outcome.before) continue;  // nothing was sent
        std::string seen;
        if (outcome.assigned && stopped) {
            // Stopped before the search that verifies: taken, not yet seen.
            outcome.assigned = false;
            outcome.result = "accepted";
            outcome.message = "the device accepted; the run was stopped before the check";
        } else if (outcome.assigned) {
            const ChangeVerdict verdict = judgeChange(devices, outcome.settings);
            if (verdict.outcome != ChangeVerdict::Outcome::Verified) {
                outcome.assigned = false;
                outcome.result = std::string(change_result::kUnverified);
                seen = seenText(verdict, outcome.settings);
                outcome.message =
                    seen.empty() ? "does not answer any more" : "answers with " + seen;
            }
        }
        const std::string_view journalled = outcome.assigned ? change_result::kVerified
                                            : outcome.result == "unverified"
                                                ? change_result::kUnverified
                                                : std::string_view(outcome.result);
        journalChange(m_io.err, changeEntry(*outcome.before, outcome.settings, journalled,
                                            "zelkctl provision", seen));
    }

    // The checks run side by side: one by one, twenty devices that do not answer would take
    // forty minutes.
    if (!m_options.noCheck && anyAssigned && !stopped) {
        constexpr std::size_t kParallelChecks = 32;
        for (std::size_t first = 0; first < outcomes.size(); first += kParallelChecks) {
            std::vector<std::thread> checks;
            for (std::size_t r = first; r < std::min(outcomes.size(), first + kParallelChecks);
                 ++r) {
                if (!outcomes[r].assigned) continue;
                checks.emplace_back([&, r] {
                    if (!Pinger::rawPing(file.rows[r].ip, nullptr, outcomes[r].via))
                        outcomes[r].result = "unreachable";
                });
            }
            for (std::thread& check : checks) check.join();
        }
    }

    std::size_t ok = 0;
    for (const RowOutcome& outcome : outcomes) ok += outcome.result == "ok";
    switch (format) {
        case OutputFormat::Table:
            for (std::size_t r = 0; r < outcomes.size(); ++r)
                m_io.out << "line " << file.rows[r].line << ": " << file.rows[r].macText << ' '
                         << ipv4String(file.rows[r].ip) << ": " << resultLine(outcomes[r]) << '\n';
            break;
        case OutputFormat::Json:
            m_io.out << "[\n";
            for (std::size_t r = 0; r < outcomes.size(); ++r)
                m_io.out << "  {\"line\": " << file.rows[r].line
                         << ", \"mac\": " << jsonString(file.rows[r].macText)
                         << ", \"ip\": " << jsonString(ipv4String(file.rows[r].ip))
                         << ", \"result\": " << jsonString(outcomes[r].result)
                         << ", \"message\": " << jsonString(outcomes[r].message)
                         << (r + 1 < outcomes.size() ? "},\n" : "}\n");
            m_io.out << "]\n";
            break;
        case OutputFormat::Csv:
            m_io.out << "line,mac,ip,result,message\r\n";
            for (std::size_t r = 0; r < outcomes.size(); ++r)
                m_io.out << file.rows[r].line << ',' << file.rows[r].macText << ','
                         << ipv4String(file.rows[r].ip) << ',' << outcomes[r].result << ','
                         << csvField(outcomes[r].message) << "\r\n";
            break;
    }
    std::ostringstream summary;
    summary << outcomes.size() << " rows: " << ok << " ok, " << outcomes.size() - ok << " failed";
    if (stopped)
        summary << "; stopped by signal " << interrupt.signal() << ": "
                << std::count_if(outcomes.begin(), outcomes.end(),
                                 [](const RowOutcome& o) { return o.result == "not-done"; })
                << " rows not done";
    // The summary stays out of the parsable formats.
    (format == OutputFormat::Table ? m_io.out : m_io.err)
        << (format == OutputFormat::Table ? "" : "zelkctl: ") << summary.str() << '\n';
    if (stopped) return interrupt.exitCode();
    return ok == outcomes.size() ? ExitSuccess : ExitDeviceFailure;
}

// nan passes any range check (every comparison with it is false), and inf is no time.
const CLI::Validator kFiniteNumber(
    [](std::string& text) {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        return std::isfinite(value) ? std::string() : "not a finite number: " + text;
    },
    "FINITE");

// CLI11 checks for the shared options.
void addFormat(CLI::App& command, Options& options) {
    command.add_option("--format", options.format, "table, json or csv")
        ->check(CLI::IsMember({"table", "json", "csv"}));
}
void addAdapter(CLI::App& command, Options& options) {
    command.add_option("--adapter", options.adapters,
                       "local address or interface name to discover through; repeatable "
                       "(default: all, every usable adapter)");
    command
        .add_option("--requests", options.requests,
                    "send the discovery request N times per adapter, 250 ms apart (default 1)")
        ->check(CLI::Range(1, kMaxDiscoveryRequests));
    command
        .add_option("--reply-port", options.replyPort,
                    "local UDP port the replies come back to, for a narrow firewall rule "
                    "(default 0: any)")
        ->check(CLI::Range(0, 65535));
}
void addTimeout(CLI::App& command, Options& options) {
    command
        .add_option("--timeout", options.timeout,
                    "seconds the reachability check keeps trying (default 120)")
        ->check(kFiniteNumber)
        ->check(CLI::Range(0.1, 86400.0));
}
void addPassword(CLI::App& command, Options& options, bool withStdin) {
    auto* file = command.add_option("--password-file", options.passwordFile,
                                    "read the device password from the first line of FILE");
    if (withStdin) {
        auto* in = command.add_flag("--password-stdin", options.passwordStdin,
                                    "read the device password from standard input");
        file->excludes(in);
    }
}

}  // namespace

void setSettlePauseForTest(std::chrono::milliseconds pause) {
    g_settlePause = pause;
}

int runZelkctl(const std::vector<std::string>& args, CliStreams& io) {
    CLI::App app{
        "zelkctl: find Zelk devices on the local network and set their addresses, from the "
        "command line or a script.",
        "zelkctl"};
    app.set_version_flag("--version", std::string("zelkctl ") + ZELK_VERSION);
    app.require_subcommand(1);
    app.footer(kExitCodeHelp);
    Options options;

    CLI::App* list = app.add_subcommand("list", "discover the devices and print them");
    addAdapter(*list, options);
    addFormat(*list, options);
    list->add_option("--sort", options.sort, "ip, mac, name or product (default ip)")
        ->check(CLI::IsMember({"ip", "mac", "name", "product"}));
    list->add_option("--wait", options.waitSeconds,
                     "let the search last up to SECONDS while devices keep answering (10 to 120; "
                     "default 10)")
        ->check(CLI::Range(kMinPassSeconds, kMaxPassSeconds));
    list->add_flag("--raw-cells", options.rawCells,
                   "CSV: no leading ' before cells that start with = + - @ (control characters "
                   "stay escaped)");
    auto* watch = list->add_flag("--watch", options.watch,
                                 "search again and again; one JSON line per device added, changed "
                                 "or gone, until Ctrl+C");
    list->add_option("--interval", options.interval,
                     "with --watch: seconds between searches (1 to 3600, default 5)")
        ->check(kFiniteNumber)
        ->check(CLI::Range(1.0, 3600.0))
        ->needs(watch);

    CLI::App* setIp = app.add_subcommand("set-ip", "give the device with this MAC an address");
    setIp->add_option("MAC", options.mac, "the device's MAC address")->required();
    setIp->add_option("ADDRESS", options.address, "the new address, optionally with /PREFIX")
        ->required();
    setIp->add_option("--mask", options.mask, "subnet mask (default: the device's own)");
    setIp->add_option("--gateway", options.gateway, "default gateway (default: the device's own)");
    addAdapter(*setIp, options);
    addPassword(*setIp, options, true);
    setIp->add_flag("--no-check", options.noCheck, "skip the reachability check");
    addTimeout(*setIp, options);

    CLI::App* check =
        app.add_subcommand("check", "wait until ADDRESS accepts a connection on port 80");
    check->add_option("ADDRESS", options.target, "the device's address")->required();
    addTimeout(*check, options);

    CLI::App* open = app.add_subcommand("open", "check the device, then open its web pages");
    open->add_option("DEVICE", options.target, "MAC or IPv4 address of the device")->required();
    addAdapter(*open, options);
    addTimeout(*open, options);

    CLI::App* provision = app.add_subcommand(
        "provision", "give each device of a CSV file (mac,ip,mask,gateway) its address");
    provision->add_option("FILE", options.file, "the CSV file")->required();
    provision->add_flag("--dry-run", options.dryRun, "check the file and show what would be sent");
    addAdapter(*provision, options);
    addPassword(*provision, options, true);
    addFormat(*provision, options);
    provision->add_flag("--no-check", options.noCheck, "skip the reachability checks");
    addTimeout(*provision, options);

    CLI::App* history =
        app.add_subcommand("history", "print the journal of address changes, oldest first");
    history->add_option("--mac", options.mac, "only the changes of this device");
    addFormat(*history, options);

    CLI::App* undo = app.add_subcommand(
        "undo", "give the device back the settings it had before its last change");
    undo->add_option("MAC", options.mac, "the device's MAC address")->required();
    addAdapter(*undo, options);
    addPassword(*undo, options, true);
    undo->add_flag("--no-check", options.noCheck, "skip the reachability check");
    addTimeout(*undo, options);

    BookCommands book;
    book.addTo(app);
    DoctorCommand doctor;
    doctor.addTo(app);

    std::vector<std::string> reversed(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
    std::reverse(reversed.begin(), reversed.end());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, io.out, io.err);
        return code == 0 ? ExitSuccess : ExitUsage;
    }

    // The default device password is the window's setting.
    useWindowPasswordSetting();

    Commands commands(io, options);
    if (list->parsed()) return commands.list();
    if (book.parsed()) return book.run(io);
    if (doctor.parsed()) return doctor.run(io);
    if (setIp->parsed()) return commands.setIp();
    if (check->parsed()) return commands.check();
    if (open->parsed()) return commands.open();
    if (history->parsed()) return commands.history();
    if (undo->parsed()) return commands.undo();
    return commands.provision();
}

}  // namespace zelk::cli
