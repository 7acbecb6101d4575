/*
 * Tests whether a device can be reached and, for open, hands its web address to the browser
 * afterwards. A target given as a MAC is first turned into an address by a discovery search; one
 * given as an address is checked directly. Bad input, a failed network set-up and a device that
 * does not answer each end with their own exit code, and standard output gets its line only on
 * success.
 */
#include "cli/check_commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>

#include "cli/browser.h"
#include "cli/command_options.h"
#include "cli/discovery_session.h"
#include "cli/exit_codes.h"
#include "cli/reachability.h"
#include "cli/zelkctl.h"
#include "export/device_text.h"
#include "net/adapter_set.h"
#include "net/local_adapters.h"
#include "protocol/address_text.h"
#include "registry/device_lookup.h"

namespace zelk::cli {
namespace {

class CheckCommand final : public Command {
  public:
    void addOptions(CLI::App& command) override {
        command.add_option("ADDRESS", m_target, "the device's address")->required();
        addTimeout(command, m_timeout);
    }

    int run(CliStreams& io) override {
        const auto address = parseIpv4(m_target);
        if (!address || *address == 0) {
            io.err << "zelkctl: not an IPv4 address: " << visibleText(toValidUtf8(m_target))
                   << '\n';
            return ExitUsage;
        }
        TimingsGuard timings;
        // Has to come before the check it governs. Without --timeout the optional is empty.
        timings.setProbeDeadline(m_timeout);
        if (!reachable(io, *address)) return ExitDeviceFailure;
        io.out << ipv4String(*address) << ": reachable\n";
        return ExitSuccess;
    }

  private:
    std::string m_target;
    std::optional<double> m_timeout;
};

// Accepts a MAC or an address, and opens the browser only once the device has passed the check.
class OpenCommand final : public Command {
  public:
    void addOptions(CLI::App& command) override {
        command.add_option("DEVICE", m_target, "MAC or IPv4 address of the device")->required();
        m_adapter.addTo(command);
        addTimeout(command, m_timeout);
    }

    int run(CliStreams& io) override {
        std::optional<std::uint32_t> address = parseIpv4(m_target);
        const auto mac = address ? std::nullopt : parseMac(m_target);
        if ((!address || *address == 0) && !mac) {
            io.err << "zelkctl: neither a MAC nor an IPv4 address: "
                   << visibleText(toValidUtf8(m_target)) << '\n';
            return ExitUsage;
        }
        AdapterSelection adapter;
        // choose has already written its reason to err, so nothing is added here.
        if (!m_adapter.choose(adapter, io.err)) return ExitNetworkSetUp;
        TimingsGuard timings;
        timings.setProbeDeadline(m_timeout);
        // checkByMac fills address through its reference. It must do so whenever it returns
        // ExitSuccess, because the URL below dereferences address without another test.
        const int checked =
            mac ? checkByMac(io, adapter, *mac, address) : checkAddress(io, adapter, *address);
        if (checked != ExitSuccess) return checked;
        const std::string url = "http://" + ipv4String(*address);
        std::string error;
        if (!openInBrowser(url, error)) {
            // The message carries the URL because the device did answer: only the browser failed,
            // and the user can still go there by hand.
            io.err << "zelkctl: cannot open " << url << " in a browser: " << error
                   << "; open it yourself\n";
            return ExitDeviceFailure;
        }
        io.out << url << '\n';
        return ExitSuccess;
    }

  private:
    // A search finds the device's address; the check goes out through its adapter.
    int checkByMac(CliStreams& io, const AdapterSelection& adapter, const MacAddress& mac,
                   std::optional<std::uint32_t>& address) const {
        DiscoverySession session(io.err);
        if (!m_adapter.openSession(session, adapter)) return ExitNetworkSetUp;
        std::vector<DeviceRecord> devices;
        if (!session.discover(devices)) return ExitNetworkSetUp;
        const DeviceRecord* device = findDeviceByMac(devices, mac);
        if (!device) {
            io.err << "zelkctl: " << macString(mac) << ": no such device answered discovery\n";
            return ExitDeviceFailure;
        }
        // A device can answer the search without having an address. There is nothing to open then,
        // so the message gives the command that sets one.
        if (device->ip == 0) {
            io.err << "zelkctl: " << macString(mac) << ": the device has no address yet; give it "
                   << "one with: zelkctl set-ip " << macString(mac) << " ADDRESS\n";
            return ExitDeviceFailure;
        }
        address = device->ip;
        // The adapter on which the device answered is passed along, or 0 when searchAdapterAddress
        // yields none.
        if (!reachable(io, *address, searchAdapterAddress(device->answeredOn).value_or(0)))
            return ExitDeviceFailure;
        return ExitSuccess;
    }

    static int checkAddress(CliStreams& io, const AdapterSelection& adapter,
                            std::uint32_t address) {
        // One selected adapter is unambiguous and is used for the check; with several or none, no
        // adapter is chosen.
        if (adapter.addresses.size() == 1) setChosenAdapter(adapter.addresses.front());
        const bool answers = reachable(io, address);
        // The choice is kept outside this object and would outlast the check, so it is cleared
        // before returning. An early return added above would have to clear it as well.
        setChosenAdapter(0);
        return answers ? ExitSuccess : ExitDeviceFailure;
    }

    std::string m_target;
    AdapterOptions m_adapter;
    std::optional<double> m_timeout;
};

}  // namespace

std::unique_ptr<Command> makeCheckCommand() {
    return std::make_unique<CheckCommand>();
}

std::unique_ptr<Command> makeOpenCommand() {
    return std::make_unique<OpenCommand>();
}

}  // namespace zelk::cli
