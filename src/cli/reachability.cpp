/*
 * Asks whether a device accepts a connection within the probe deadline of the engine's shared
 * timings, and words the wait and the failure on err. The guard changes that deadline for the
 * length of one command, so it has to outlive the checks it is meant for.
 */
#include "cli/reachability.h"

#include <cmath>
#include <ostream>
#include <sstream>

#include "cli/zelkctl.h"
#include "net/pinger.h"
#include "protocol/address_text.h"
#include "protocol/device_record.h"

namespace zelk::cli {

void TimingsGuard::setProbeDeadline(std::optional<double> seconds) {
    if (!seconds) return;
    EngineTimings timings = engineTimings();
    // Rounded to whole milliseconds: 2.5 becomes 2500 ms, which secondsText prints as "2.5 s".
    timings.probeDeadline = std::chrono::milliseconds(std::llround(*seconds * 1000));
    setEngineTimings(timings);
}

std::string secondsText(std::chrono::milliseconds duration) {
    std::ostringstream text;
    text << duration.count() / 1000.0 << " s";
    return text.str();
}

bool reachable(CliStreams& io, std::uint32_t address, std::uint32_t via) {
    const auto deadline = engineTimings().probeDeadline;
    if (io.errIsTerminal)
        io.err << "zelkctl: waiting for " << ipv4String(address) << " to accept a connection on"
               << " port 80 (up to " << secondsText(deadline) << ")...\n";
    if (Pinger::rawPing(address, nullptr, via)) return true;
    io.err << "zelkctl: " << ipv4String(address) << ": the device is not responding (no "
           << "connection to port 80 within " << secondsText(deadline) << ")\n";
    return false;
}

}  // namespace zelk::cli
