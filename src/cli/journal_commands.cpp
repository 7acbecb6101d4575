/*
 * Two commands over the change journal: one prints its entries, the other gives a device back the
 * settings it had before its last accepted change. Both read the journal afresh on each run, and
 * both end with the usage code when it cannot be read or a MAC address does not parse. Undo makes
 * its change through changeAddress, with the options of an address change.
 */
#include "cli/journal_commands.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "cli/address_change.h"
#include "cli/change_history.h"
#include "cli/command_options.h"
#include "cli/exit_codes.h"
#include "cli/zelkctl.h"
#include "export/device_text.h"
#include "journal/change_journal.h"
#include "protocol/address_text.h"

namespace zelk::cli {
namespace {

class HistoryCommand final : public Command {
  public:
    void addOptions(CLI::App& command) override {
        command.add_option("--mac", m_mac, "only the changes of this device");
        addFormat(command, m_format);
    }

    int run(CliStreams& io) override {
        JournalContents journal = readChangeJournal();
        if (!journal.error.empty()) {
            io.err << "zelkctl: " << journal.error << '\n';
            return ExitUsage;
        }
        // Problems with single entries do not end the command: they go to err, and the entries
        // that could be read are still printed.
        for (const std::string& problem : journal.problems)
            io.err << "zelkctl: " << changeJournalPath() << ": " << problem << " (skipped)\n";
        if (!m_mac.empty()) {
            const auto mac = parseMac(m_mac);
            if (!mac) {
                io.err << "zelkctl: not a MAC address: " << visibleText(toValidUtf8(m_mac)) << '\n';
                return ExitUsage;
            }
            // A device without entries leaves the list empty, which is still written and counts as
            // success.
            std::erase_if(journal.entries, [&](const ChangeEntry& e) { return e.mac != *mac; });
        }
        writeHistory(io.out, journal.entries, chosenFormat(m_format, io.outIsTerminal));
        return ExitSuccess;
    }

  private:
    std::string m_mac, m_format;
};

class UndoCommand final : public Command {
  public:
    void addOptions(CLI::App& command) override {
        command.add_option("MAC", m_mac, "the device's MAC address")->required();
        m_change.addTo(command);
    }

    int run(CliStreams& io) override {
        // The address and the journal are both checked before changeAddress is called, so each
        // early return leaves the device untouched.
        const auto mac = parseMac(m_mac);
        if (!mac) {
            io.err << "zelkctl: not a MAC address: " << visibleText(toValidUtf8(m_mac)) << '\n';
            return ExitUsage;
        }
        const JournalContents journal = readChangeJournal();
        if (!journal.error.empty()) {
            io.err << "zelkctl: " << journal.error << '\n';
            return ExitUsage;
        }
        const auto last = lastAcceptedChange(journal.entries, *mac);
        if (!last) {
            io.err << "zelkctl: " << macString(*mac) << ": the change journal "
                   << changeJournalPath()
                   << " holds no change that the device accepted; nothing was sent\n";
            return ExitUsage;
        }
        io.err << "zelkctl: " << macString(*mac) << ": back to the settings before the change of "
               << visibleText(last->time) << '\n';
        // Sends the address, mask and gateway recorded as they were before that change, not the
        // values it set. The exit code is the one changeAddress returns.
        return changeAddress(io, m_change, *mac, last->before.ip, last->before.mask,
                             last->before.gateway, "zelkctl undo");
    }

  private:
    std::string m_mac;
    AddressChangeOptions m_change;
};

}  // namespace

std::unique_ptr<Command> makeHistoryCommand() {
    return std::make_unique<HistoryCommand>();
}

std::unique_ptr<Command> makeUndoCommand() {
    return std::make_unique<UndoCommand>();
}

}  // namespace zelk::cli
