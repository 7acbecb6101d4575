/*
 * Sends each row of a CSV file to its device as an address change, then checks which changes took
 * hold. run reads and parses the whole file first, so a bad row stops everything before the
 * network is touched; a search then finds the devices and assignRows handles the rows one at a
 * time. A second search, a journal entry per row sent, and parallel pings follow. The outcomes
 * vector runs through all of it, index for index with file.rows, and its assigned flag picks the
 * rows that later steps still have to judge.
 */
#include "cli/provision_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <sstream>
#include <thread>

#include "cli/address_change.h"
#include "cli/assignment_text.h"
#include "cli/bounded_input.h"
#include "cli/change_checks.h"
#include "cli/command_options.h"
#include "cli/discovery_session.h"
#include "cli/exit_codes.h"
#include "cli/interruption.h"
#include "cli/provision_report.h"
#include "cli/reachability.h"
#include "cli/zelkctl.h"
#include "export/device_text.h"
#include "export/provision_file.h"
#include "net/adapter_set.h"
#include "net/address_assignment.h"
#include "net/change_verification.h"
#include "net/engine_timings.h"
#include "net/pinger.h"
#include "protocol/address_text.h"
#include "protocol/reply_decoder.h"
#include "registry/device_lookup.h"

namespace zelk::cli {
namespace {

// Each row's change, for the warnings before anything is sent; rows of devices that did
// not answer are left out (nothing will be sent to them).
std::vector<PlannedChange> plannedChanges(const ProvisionFile& file,
                                          const std::vector<DeviceRecord>& devices) {
    std::vector<PlannedChange> changes;
    for (const ProvisionRow& row : file.rows) {
        if (!findDeviceByMac(devices, row.mac)) continue;
        // Only the address is filled in: mask and gateway keep their defaults here, unlike in the
        // settings assignRow sends.
        AddressSettings settings;
        settings.mac = row.mac;
        settings.ip = row.ip;
        changes.push_back({settings, "line " + std::to_string(row.line) + ": "});
    }
    return changes;
}

// Turns the assignment's result code into the word the report prints. Only Ok sets assigned, which
// leads the row on to the verifying search and the ping; a code not listed counts as a network
// error. conflict is read for Conflict alone, message for Refused alone.
void setResult(RowOutcome& outcome, int result, const char* message,
               const AnswerConflict& conflict) {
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
            // strnlen stops at the buffer's size, so a text that fills it without a NUL is not
            // read past its end.
            outcome.message =
                toValidUtf8(std::string_view(message, strnlen(message, kMessageBufferSize)));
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

// What the search after the settling pause shows, and the journal's entry for the row.
void verifyRow(CliStreams& io, RowOutcome& outcome, const std::vector<DeviceRecord>& devices,
               bool stopped) {
    if (!outcome.before) return;  // nothing was sent
    std::string seen;
    if (outcome.assigned && stopped) {
        // Stopped before the search that verifies: taken, not yet seen.
        outcome.assigned = false;
        outcome.result = "accepted";
        outcome.message = "the device accepted; the run was stopped before the check";
    } else if (outcome.assigned) {
        // Clearing assigned on a failed verdict keeps the row out of the ping and lets run write
        // it at once. An empty text from seenText is taken as a device that no longer answers.
        const ChangeVerdict verdict = judgeChange(devices, outcome.settings);
        if (verdict.outcome != ChangeVerdict::Outcome::Verified) {
            outcome.assigned = false;
            outcome.result = std::string(change_result::kUnverified);
            seen = seenText(verdict, outcome.settings);
            outcome.message = seen.empty() ? "does not answer any more" : "answers with " + seen;
        }
    }
    // A row still assigned was verified; "unverified" maps to the journal's constant; the rest,
    // such as refused or accepted, goes in under the report's own word. The view into
    // outcome.result holds because the string does not change before journalChange returns.
    const std::string_view journalled = outcome.assigned ? change_result::kVerified
                                        : outcome.result == "unverified"
                                            ? change_result::kUnverified
                                            : std::string_view(outcome.result);
    journalChange(io.err, changeEntry(*outcome.before, outcome.settings, journalled,
                                      "zelkctl provision", seen));
}

// The checks run side by side: one by one, twenty devices that do not answer would take
// forty minutes.
void checkReachable(const ProvisionFile& file, std::vector<RowOutcome>& outcomes) {
    constexpr std::size_t kParallelChecks = 32;
    // Batches go by row index: 70 rows make 0 to 31, 32 to 63 and 64 to 69. A batch is joined
    // before the next begins, so at most 32 of these threads run at a time.
    for (std::size_t first = 0; first < outcomes.size(); first += kParallelChecks) {
        std::vector<std::thread> checks;
        for (std::size_t r = first; r < std::min(outcomes.size(), first + kParallelChecks); ++r) {
            if (!outcomes[r].assigned) continue;
            // r is captured by value since the loop moves on while the thread runs. Each thread
            // writes only its own row's outcome and the vector keeps its size, so no lock is
            // needed; the references stay valid because the join comes before the function ends.
            checks.emplace_back([&, r] {
                if (!Pinger::rawPing(file.rows[r].ip, nullptr, outcomes[r].via))
                    outcomes[r].result = "unreachable";
            });
        }
        for (std::thread& check : checks) check.join();
    }
}

class ProvisionCommand final : public Command {
  public:
    void addOptions(CLI::App& command) override {
        command.add_option("FILE", m_file, "the CSV file")->required();
        command.add_flag("--dry-run", m_dryRun, "check the file and show what would be sent");
        m_adapter.addTo(command);
        m_password.addTo(command);
        addFormat(command, m_format);
        command.add_flag("--no-check", m_noCheck, "skip the reachability checks");
        addTimeout(command, m_timeout);
    }

    int run(CliStreams& io) override {
        ProvisionFile file;
        if (!readFile(io, file)) return ExitUsage;
        // A dry run ends here, before a password is read or an adapter chosen, so it cannot tell
        // whether the devices answer.
        if (m_dryRun) return dryRun(io, file);
        std::string secret;
        bool given = false;
        if (!m_password.read(secret, given, m_timeout, io)) return ExitUsage;
        AdapterSelection adapter;
        if (!m_adapter.choose(adapter, io.err)) return ExitNetworkSetUp;
        TimingsGuard timings;
        timings.setProbeDeadline(m_timeout);

        DiscoverySession session(io.err);
        if (!m_adapter.openSession(session, adapter)) return ExitNetworkSetUp;
        std::vector<DeviceRecord> devices;
        if (!session.discover(devices)) return ExitNetworkSetUp;
        warnOfAddressConflicts(io.err, plannedChanges(file, devices), devices);

        std::vector<RowOutcome> outcomes(file.rows.size());
        // Ctrl+C or SIGTERM stops the run at once; the report still says which rows were
        // done and which not. A reader that goes (| head) must not stop it halfway either.
        InterruptGuard interrupt;
        const BrokenPipeGuard brokenPipe;
        ProvisionReport rows(io.out, chosenFormat());
        assignRows(io, file, devices, secret, interrupt, outcomes, rows);
        std::fill(secret.begin(), secret.end(), '\0');

        // Read once and passed on, so that a signal arriving later cannot make verifyRow treat
        // some rows as stopped and others not.
        const bool stopped = interrupt.interrupted();
        const bool anyAssigned = std::any_of(outcomes.begin(), outcomes.end(),
                                             [](const RowOutcome& o) { return o.assigned; });
        bool searched = true;
        if (anyAssigned && !stopped) {
            // One search after one settling pause shows which devices took their settings.
            std::this_thread::sleep_for(engineTimings().settlePause);
            // devices is filled again here, which is why outcome.before holds a copy of the
            // earlier record. If this search fails, the verdicts are still made and the run ends
            // with ExitNetworkSetUp.
            searched = session.discover(devices);
        }
        // Rows that failed the verdict are written now. Those still assigned wait, as the ping may
        // yet turn ok into unreachable, and finish writes them.
        for (std::size_t r = 0; r < outcomes.size(); ++r) {
            verifyRow(io, outcomes[r], devices, stopped);
            if (!outcomes[r].assigned) rows.write(file.rows[r], outcomes[r]);
        }
        if (!m_noCheck && anyAssigned && !stopped) checkReachable(file, outcomes);
        rows.finish(file, outcomes);
        return report(io, outcomes, interrupt, stopped, searched);
    }

  private:
    bool readFile(CliStreams& io, ProvisionFile& file) const {
        // --timeout bounds the wait for the file too: 120 s when it is not given, and 2.5 becomes
        // 2500 ms.
        const BoundedRead read = readFileAtMost(
            m_file, kMaxProvisionFileBytes,
            std::chrono::milliseconds(std::llround(m_timeout.value_or(120.0) * 1000)),
            ReadUntil::End);
        if (!read.ok || read.moreThanLimit) {
            io.err << "zelkctl: " << (read.ok || read.opened ? "cannot read " : "cannot open ")
                   << visibleText(toValidUtf8(read.ok ? m_file : read.error))
                   << (read.ok ? ": it is larger than 16 MiB, the most a provisioning file may be"
                               : "")
                   << "; nothing was sent\n";
            return false;
        }
        // One error is enough to refuse the whole file, so the good rows of a faulty list are not
        // sent either.
        file = parseProvisionFile(read.bytes);
        if (file.errors.empty()) return true;
        for (const std::string& error : file.errors)
            io.err << m_file << ": " << visibleText(toValidUtf8(error)) << '\n';
        io.err << "zelkctl: " << file.errors.size()
               << (file.errors.size() == 1 ? " error" : " errors") << " in " << m_file
               << "; nothing was sent\n";
        return false;
    }

    static int dryRun(CliStreams& io, const ProvisionFile& file) {
        for (const ProvisionRow& row : file.rows) {
            io.out << "line " << row.line << ": " << row.macText << " would get "
                   << ipv4String(row.ip) << ", mask "
                   << (row.mask ? ipv4String(*row.mask) : std::string("as the device has it"))
                   << ", gateway "
                   << (row.gateway ? ipv4String(*row.gateway) : std::string("as the device has it"))
                   << '\n';
        }
        io.out << file.rows.size() << " rows valid; nothing was sent (dry run)\n";
        return ExitSuccess;
    }

    static void assignRows(CliStreams& io, const ProvisionFile& file,
                           const std::vector<DeviceRecord>& devices, const std::string& secret,
                           const InterruptGuard& interrupt, std::vector<RowOutcome>& outcomes,
                           ProvisionReport& rows) {
        for (std::size_t r = 0; r < file.rows.size(); ++r) {
            const ProvisionRow& row = file.rows[r];
            RowOutcome& outcome = outcomes[r];
            // The loop runs on after a signal so that each remaining row is marked; run writes
            // those rows in its verdict loop.
            if (interrupt.interrupted()) {
                outcome.result = "not-done";
                continue;
            }
            const DeviceRecord* device = findDeviceByMac(devices, row.mac);
            if (!device) {
                outcome.result = "not-found";
                rows.write(row, outcome);
                continue;
            }
            if (io.errIsTerminal)
                io.err << "zelkctl: line " << row.line << ": " << row.macText << " (" << r + 1
                       << " of " << file.rows.size() << ")\n";
            assignRow(row, *device, secret, interrupt, outcome);
            // An accepted change is known only after the search that verifies it.
            if (!outcome.assigned) rows.write(row, outcome);
        }
    }

    static void assignRow(const ProvisionRow& row, const DeviceRecord& device,
                          const std::string& secret, const InterruptGuard& interrupt,
                          RowOutcome& outcome) {
        AddressSettings settings;
        settings.mac = row.mac;
        settings.ip = row.ip;
        settings.mask = row.mask.value_or(device.mask);
        settings.gateway = row.gateway.value_or(device.gateway);
        settings.answeredOn = device.answeredOn;
        outcome.via = searchAdapterAddress(device.answeredOn).value_or(0);
        outcome.mask = settings.mask;
        outcome.gateway = settings.gateway;
        // A copy, set before the request goes out. Its presence tells verifyRow that the row needs
        // a journal entry, even when the assignment fails.
        outcome.before = device;
        outcome.settings = settings;
        char message[kMessageBufferSize] = "";
        AnswerConflict conflict;
        LostAdapter lost;
        const int result = assignAddress(settings, secret.c_str(), message, followUpFor(device),
                                         interrupt.flag(), &conflict, &lost);
        // Only a missing answer is reworded: one that came in despite the signal keeps its
        // meaning. assigned stays false, so no verdict is made, yet the journal still records the
        // row.
        if (interrupt.interrupted() && result == ReplyResult::NoReply) {
            outcome.result = "interrupted";
            outcome.message = "the settings were sent; whether the device took them is not known";
            return;
        }
        setResult(outcome, result, message, conflict);
        // Comes after setResult so as to replace its message; the result word stays, and
        // adapterLost makes the run end with ExitNetworkSetUp unless a signal stopped it.
        if (lost.loss != AdapterLoss::None) {
            outcome.adapterLost = true;
            outcome.message = lostDuringChangeText(lost);
        }
    }

    // searched: the search that verifies went without an adapter lost.
    OutputFormat chosenFormat() const {
        // The dereference needs m_format to be a name parseOutputFormat knows. Without --format
        // the report is a table, on a terminal or not.
        return m_format.empty() ? OutputFormat::Table : *parseOutputFormat(m_format);
    }

    // The summary after the rows, and the exit code.
    int report(CliStreams& io, const std::vector<RowOutcome>& outcomes,
               const InterruptGuard& interrupt, bool stopped, bool searched) const {
        const OutputFormat format = chosenFormat();
        std::size_t ok = 0;
        // Adds 1 for each match, going by the result word and not by assigned, which stays set on
        // an unreachable row. Ten rows with one refused and one unreachable give 8 ok, 2 failed.
        for (const RowOutcome& outcome : outcomes) ok += outcome.result == "ok";
        std::ostringstream summary;
        summary << outcomes.size() << " rows: " << ok << " ok, " << outcomes.size() - ok
                << " failed";
        if (stopped)
            summary << "; stopped by signal " << interrupt.signal() << ": "
                    << std::count_if(outcomes.begin(), outcomes.end(),
                                     [](const RowOutcome& o) { return o.result == "not-done"; })
                    << " rows not done";
        // The summary stays out of the parsable formats.
        (format == OutputFormat::Table ? io.out : io.err)
            << (format == OutputFormat::Table ? "" : "zelkctl: ") << summary.str() << '\n';
        // The order sets which cause wins: a signal, then a failed search or lost adapter, then a
        // row that is not ok.
        if (stopped) return interrupt.exitCode();
        if (!searched || std::any_of(outcomes.begin(), outcomes.end(),
                                     [](const RowOutcome& o) { return o.adapterLost; }))
            return ExitNetworkSetUp;
        return ok == outcomes.size() ? ExitSuccess : ExitDeviceFailure;
    }

    std::string m_file;
    bool m_dryRun = false;
    AdapterOptions m_adapter;
    PasswordOptions m_password;
    std::string m_format;
    bool m_noCheck = false;
    std::optional<double> m_timeout;
};

}  // namespace

std::unique_ptr<Command> makeProvisionCommand() {
    return std::make_unique<ProvisionCommand>();
}

}  // namespace zelk::cli
