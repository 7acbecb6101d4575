#include "cli/doctor_command.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "cli/discovery_session.h"
#include "cli/exit_codes.h"
#include "cli/zelkctl.h"
#include "diagnosis/diagnosis_report.h"
#include "diagnosis/report_text.h"
#include "net/discovery_options.h"
#include "net/discovery_pass.h"
#include "settings/setting_keys.h"
#include "settings/settings_file.h"

namespace zelk::cli {
namespace {

class DoctorCommand final : public Command {
  public:
    void addOptions(CLI::App& command) override;
    int run(CliStreams& io) override;

  private:
    std::vector<std::string> m_adapters;
    int m_requests = 1;
    int m_replyPort = -1;  // -1: the window's setting Discovery/ReplyPort
    int m_waitSeconds = 0;
    std::string m_format = "text";
};

void DoctorCommand::addOptions(CLI::App& command) {
    command.add_option("--adapter", m_adapters,
                       "local address or interface name to search through; repeatable "
                       "(default: all, every usable adapter)");
    command
        .add_option("--requests", m_requests,
                    "send the discovery request N times per adapter, 250 ms apart (default 1)")
        ->check(CLI::Range(1, kMaxDiscoveryRequests));
    command
        .add_option("--reply-port", m_replyPort,
                    "local UDP port the replies come back to (default: the window's setting "
                    "Discovery/ReplyPort, 0 for any)")
        ->check(CLI::Range(0, 65535));
    command
        .add_option("--wait", m_waitSeconds,
                    "let the search last up to SECONDS while devices keep answering (10 to 120; "
                    "default 10)")
        ->check(CLI::Range(kMinPassSeconds, kMaxPassSeconds));
    command.add_option("--format", m_format, "text or json (default text)")
        ->check(CLI::IsMember({"text", "json"}));
}

int DoctorCommand::run(CliStreams& io) {
    // The port the window listens on, so that the report speaks of the rule the window needs.
    const auto replyPort = static_cast<std::uint16_t>(
        m_replyPort >= 0 ? m_replyPort : readIntegerSetting(kDiscoveryReplyPortSetting, 0, 65535));
    setDiscoveryOptions({m_requests, replyPort, m_waitSeconds});
    std::string error;
    const auto adapters = resolveAdapters(m_adapters, error);
    if (!adapters) {
        io.err << "zelkctl: " << error << '\n';
        return ExitNetworkSetUp;
    }
    DiscoverySession session(io.err);
    // A port held elsewhere is one of the report's findings, not the end of the diagnosis.
    if (!session.open(*adapters, replyPort, DiscoverySession::TakenPort::ListenOnAny))
        return ExitNetworkSetUp;
    std::vector<const DeviceRecord*> devices;
    session.discover(devices, ColumnAddress);
    const diagnosis::DiagnosisReport report = diagnosis::gatherDiagnosis(
        session.sockets(), lastDiscoveryPassStats(), devices.size(), replyPort);
    io.out << (m_format == "json" ? diagnosis::reportJson(report) : diagnosis::reportText(report));
    io.out.flush();
    return devices.empty() ? ExitDeviceFailure : ExitSuccess;
}

}  // namespace

std::unique_ptr<Command> makeDoctorCommand() {
    return std::make_unique<DoctorCommand>();
}

}  // namespace zelk::cli
