/*
 * Makes one search and prints a diagnosis built from its sockets, its pass statistics and the
 * number of devices found. The steps depend on each other: choose fills the discovery options, the
 * reply port is read from them, the session opens with that port, and the pass leaves the
 * statistics that the report takes. A set-up failure returns before any report is written.
 */
#include "cli/doctor_command.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "cli/command_options.h"
#include "cli/discovery_session.h"
#include "cli/exit_codes.h"
#include "cli/zelkctl.h"
#include "diagnosis/diagnosis_report.h"
#include "diagnosis/report_text.h"
#include "net/discovery_options.h"
#include "net/discovery_pass.h"

namespace zelk::cli {
namespace {

class DoctorCommand final : public Command {
  public:
    void addOptions(CLI::App& command) override;
    int run(CliStreams& io) override;

  private:
    AdapterOptions m_adapter;
    int m_waitSeconds = 0;
    // This command has its own two formats, so it adds --format itself instead of through
    // addFormat.
    std::string m_format = "text";
};

void DoctorCommand::addOptions(CLI::App& command) {
    // The port the window listens on, so that the report speaks of the rule the window needs.
    m_adapter.addTo(command, AdapterOptions::ReplyPortDefault::WindowSetting);
    addWait(command, m_waitSeconds);
    command.add_option("--format", m_format, "text or json (default text)")
        ->check(CLI::IsMember({"text", "json"}));
}

int DoctorCommand::run(CliStreams& io) {
    AdapterSelection adapters;
    if (!m_adapter.choose(adapters, io.err, m_waitSeconds)) return ExitNetworkSetUp;
    // Read only after choose, which puts the command line's port into these options.
    const std::uint16_t replyPort = discoveryOptions().replyPort;
    DiscoverySession session(io.err);
    // A port held elsewhere is one of the report's findings, not the end of the diagnosis.
    if (!session.open(adapters, replyPort, DiscoverySession::TakenPort::ListenOnAny))
        return ExitNetworkSetUp;
    std::vector<const DeviceRecord*> devices;
    // The result is not used: a lost adapter is already reported on err, the report is still
    // written, and the exit code depends on the device count alone.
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
