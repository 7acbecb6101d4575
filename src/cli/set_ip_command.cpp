#include "cli/set_ip_command.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "cli/address_change.h"
#include "cli/exit_codes.h"
#include "cli/zelkctl.h"
#include "export/device_text.h"
#include "protocol/address_text.h"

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
        if (!mac) {
            io.err << "zelkctl: not a MAC address: " << visibleText(toValidUtf8(m_mac)) << '\n';
            return ExitUsage;
        }
        std::string_view problem;
        const auto address = parseAddressWithPrefix(m_address, problem);
        if (!address) {
            io.err << "zelkctl: " << visibleText(toValidUtf8(m_address)) << ": " << problem << '\n';
            return ExitUsage;
        }
        std::optional<std::uint32_t> mask = address->mask;
        std::optional<std::uint32_t> gateway;
        if (!readMask(io, mask) || !readGateway(io, gateway)) return ExitUsage;
        return changeAddress(io, m_change, *mac, address->ip, mask, gateway, "zelkctl set-ip");
    }

  private:
    // mask holds the prefix's, if any; a --mask must agree with it.
    bool readMask(CliStreams& io, std::optional<std::uint32_t>& mask) const {
        if (m_mask.empty()) return true;
        const auto given = parseMask(m_mask);
        if (!given) {
            io.err << "zelkctl: not a subnet mask: " << visibleText(toValidUtf8(m_mask)) << '\n';
            return false;
        }
        if (mask && *mask != *given) {
            io.err << "zelkctl: the mask " << m_mask << " differs from the prefix of " << m_address
                   << '\n';
            return false;
        }
        mask = given;
        return true;
    }

    bool readGateway(CliStreams& io, std::optional<std::uint32_t>& gateway) const {
        if (m_gateway.empty()) return true;
        gateway = parseIpv4(m_gateway);
        if (!gateway) {
            io.err << "zelkctl: not a gateway address: " << visibleText(toValidUtf8(m_gateway))
                   << '\n';
            return false;
        }
        if (const char* unusable = unusableDeviceAddress(*gateway)) {
            io.err << "zelkctl: not a gateway address: " << unusable << '\n';
            return false;
        }
        return true;
    }

    std::string m_mac, m_address, m_mask, m_gateway;
    AddressChangeOptions m_change;
};

}  // namespace

std::unique_ptr<Command> makeSetIpCommand() {
    return std::make_unique<SetIpCommand>();
}

}  // namespace zelk::cli
