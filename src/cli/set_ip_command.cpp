/*
 * Turns the texts of the command line into checked values before any change starts. The MAC is
 * parsed first, then address, mask and gateway are checked together, and a fault ends the command
 * with the usage exit code. Once they pass, changeAddress takes over, and its result is the
 * command's exit code.
 */
#include "cli/set_ip_command.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "cli/address_change.h"
#include "cli/exit_codes.h"
#include "cli/zelkctl.h"
#include "export/device_text.h"
#include "protocol/address_text.h"
#include "protocol/device_address_check.h"

namespace zelk::cli {
namespace {

class SetIpCommand final : public Command {
  public:
    void addOptions(CLI::App& command) override {
        command.add_option("MAC", m_mac, "the device's MAC address")->required();
        command.add_option("ADDRESS", m_address, "the new address, optionally with /PREFIX")
            ->required();
        command.add_option("--mask", m_mask, "subnet mask (default: the device's own)");
        command.add_option("--gateway", m_gateway, "default gateway (default: the device's own)");
        m_change.addTo(command);
    }

    int run(CliStreams& io) override {
        const auto mac = parseMac(m_mac);
        if (!mac) return refuse(io, macFaultMessage(m_mac));
        const DeviceAddressTexts texts{m_address, m_mask, m_gateway};
        const CheckedDeviceAddresses addresses = checkDeviceAddresses(texts, AddressEntry::Command);
        if (!addresses.faults.empty())
            return refuse(io, addressFaultMessage(addresses.faults.front(), texts));
        return changeAddress(io, m_change, *mac, addresses.ip, addresses.mask, addresses.gateway,
                             "zelkctl set-ip");
    }

  private:
    static int refuse(CliStreams& io, const std::string& message) {
        // The message is made from what was typed, which may hold any bytes, so it is turned into
        // valid UTF-8 before visibleText reads it.
        io.err << "zelkctl: " << visibleText(toValidUtf8(message)) << '\n';
        return ExitUsage;
    }

    // addOptions binds these by reference and the parse fills them: the object must stay in place
    // until run.
    std::string m_mac, m_address, m_mask, m_gateway;
    AddressChangeOptions m_change;
};

}  // namespace

std::unique_ptr<Command> makeSetIpCommand() {
    return std::make_unique<SetIpCommand>();
}

}  // namespace zelk::cli
