/*
 * Searches the network once and prints the devices found, or hands the opened session to
 * watchDevices for repeated searches. run chooses the adapters, opens the session on them and only
 * then branches; a step that fails ends the command with a failing exit code. In the single search
 * the records go from the session to the output and then to the device book, so the reader has the
 * list first.
 */
#include "cli/list_command.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <ostream>

#include "cli/book_commands.h"
#include "cli/command_options.h"
#include "cli/discovery_session.h"
#include "cli/exit_codes.h"
#include "cli/watch.h"
#include "cli/zelkctl.h"
#include "export/device_text.h"
#include "net/discovery_options.h"
#include "net/local_adapters.h"
#include "protocol/address_text.h"
#include "protocol/packet_format.h"

namespace zelk::cli {
namespace {

// The last line covers ip, the default; addOptions lets only the four names through, so nothing
// else reaches it.
DeviceColumn sortColumn(const std::string& name) {
    if (name == "mac") return ColumnMac;
    if (name == "name") return ColumnName;
    if (name == "product") return ColumnModel;
    return ColumnAddress;
}

class ListCommand final : public Command {
  public:
    void addOptions(CLI::App& command) override {
        m_adapter.addTo(command);
        addFormat(command, m_format);
        command.add_option("--sort", m_sort, "ip, mac, name or product (default ip)")
            ->check(CLI::IsMember({"ip", "mac", "name", "product"}));
        addWait(command, m_waitSeconds);
        command.add_flag("--raw-cells", m_rawCells,
                         "CSV: no leading ' before cells that start with = + - @ (control "
                         "characters stay escaped)");
        auto* watch = command.add_flag("--watch", m_watch,
                                       "search again and again; one JSON line per device added, "
                                       "changed or gone, until Ctrl+C");
        // Through needs, CLI11 turns --interval without --watch into a usage error.
        command
            .add_option("--interval", m_interval,
                        "with --watch: seconds between searches (1 to 3600, default 5)")
            ->check(finiteNumber())
            ->check(CLI::Range(1.0, 3600.0))
            ->needs(watch);
    }

    int run(CliStreams& io) override {
        AdapterSelection adapter;
        if (!m_adapter.choose(adapter, io.err, m_waitSeconds)) return ExitNetworkSetUp;
        DiscoverySession session(io.err);
        if (!m_adapter.openSession(session, adapter)) return ExitNetworkSetUp;
        // A search over several adapters has no single address to name, so watchDevices and the
        // device book then get an empty text.
        const std::string adapterText = adapter.addresses.size() == 1
                                            ? adapterAddressText(adapter.addresses.front())
                                            : std::string();
        if (m_watch && !m_format.empty() && m_format != "json") {
            io.err << "zelkctl: --watch prints JSON lines; --format " << m_format
                   << " does not go with it\n";
            return ExitUsage;
        }
        // --interval is in seconds and may have a fraction: 1.5 becomes 1500 ms, rounded to the
        // nearest.
        if (m_watch)
            return watchDevices(session, std::chrono::milliseconds(std::llround(m_interval * 1000)),
                                adapterText, io);
        return listOnce(io, session, adapterText);
    }

  private:
    int listOnce(CliStreams& io, DiscoverySession& session, const std::string& adapterText) {
        BookBeforeSearch book;
        std::vector<const DeviceRecord*> devices;
        // A search that did not pass still prints and records what it found; the exit code
        // changes, and the hint about firewalls is left out.
        const bool passed = session.discover(devices, sortColumn(m_sort));
        writeDevices(io.out, devices, chosenFormat(m_format, io.outIsTerminal),
                     m_rawCells ? CsvCells::Raw : CsvCells::FormulaGuarded, &book.book(),
                     searchAdapterColumnText);
        // The list is complete for its reader now, not once the book is recorded too.
        endOutput(io);
        book.remember(devices, adapterText, io.err);
        if (devices.empty() && passed)  // else what failed is said already
            io.err << "zelkctl: no devices answered; a firewall must let in UDP from port "
                   << kDiscoveryPort << ": zelkctl doctor says what stops them\n";
        return passed ? ExitSuccess : ExitNetworkSetUp;
    }

    AdapterOptions m_adapter;
    // Empty when --format is not given: chosenFormat then decides, told whether the output is a
    // terminal, and --watch accepts it.
    std::string m_format;
    std::string m_sort = "ip";
    int m_waitSeconds = 0;  // 0: the pass's usual bound
    bool m_rawCells = false;
    bool m_watch = false;
    double m_interval = 5;
};

}  // namespace

std::unique_ptr<Command> makeListCommand() {
    return std::make_unique<ListCommand>();
}

}  // namespace zelk::cli
