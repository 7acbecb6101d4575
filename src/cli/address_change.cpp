/*
 * Carries one address change from the first search to the final check. changeAddress reads the
 * password and opens the adapters, finds the device by MAC, merges the requested values with the
 * device's own and sends them. An accepted change goes on to verifyChange, which searches again
 * through the same session and then tests reachability. The exit codes keep trouble on the local
 * network side apart from trouble with the device.
 */
#include "cli/address_change.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>
#include <thread>

#include "cli/assignment_text.h"
#include "cli/change_checks.h"
#include "cli/discovery_session.h"
#include "cli/exit_codes.h"
#include "cli/reachability.h"
#include "cli/zelkctl.h"
#include "net/adapter_set.h"
#include "net/address_assignment.h"
#include "net/change_verification.h"
#include "net/engine_timings.h"
#include "protocol/address_text.h"
#include "protocol/reply_decoder.h"
#include "registry/device_lookup.h"

namespace zelk::cli {
namespace {

// The device's acceptance is its own word: one search must show it at the new address.
int verifyChange(CliStreams& io, const AddressChangeOptions& options, DiscoverySession& session,
                 const DeviceRecord& device, const AddressSettings& settings,
                 std::string_view via) {
    // The pause must come before the search: a device searched for too early may not yet answer at
    // its new address and would be judged unverified.
    std::this_thread::sleep_for(engineTimings().settlePause);
    std::vector<DeviceRecord> devices;
    // A failed search does not end the function. Whatever devices were collected are still judged,
    // so the change can be verified even when searched is false.
    const bool searched = session.discover(devices);  // an adapter lost meanwhile is said
    const ChangeVerdict verdict = judgeChange(devices, settings);
    const bool verified = verdict.outcome == ChangeVerdict::Outcome::Verified;
    // Journalled before either return below, so an unverified change leaves an entry too.
    journalChange(io.err,
                  changeEntry(device, settings,
                              verified ? change_result::kVerified : change_result::kUnverified, via,
                              seenText(verdict, settings)));
    const std::string name = macString(settings.mac);
    if (!verified) {
        io.err << "zelkctl: " << name << ": " << verdictText(verdict, settings) << '\n';
        // When the search itself failed, the device's absence proves nothing against it, so the
        // exit code names the network rather than the device.
        return searched ? ExitDeviceFailure : ExitNetworkSetUp;
    }
    io.out << verdictText(verdict, settings) << '\n';
    io.out.flush();
    // The option skips only the reachability test; the search above has already verified the
    // settings.
    if (options.noCheck) return ExitSuccess;
    // 0 is passed when answeredOn yields no adapter address.
    if (!reachable(io, settings.ip, searchAdapterAddress(device.answeredOn).value_or(0)))
        return ExitDeviceFailure;
    io.out << ipv4String(settings.ip) << ": reachable\n";
    return ExitSuccess;
}

}  // namespace

void AddressChangeOptions::addTo(CLI::App& command) {
    adapter.addTo(command);
    password.addTo(command);
    command.add_flag("--no-check", noCheck, "skip the reachability check");
    addTimeout(command, timeout);
}

namespace {

// A mask or gateway not given stays the device's own.
AddressSettings settingsFor(const DeviceRecord& device, std::uint32_t ip,
                            std::optional<std::uint32_t> mask,
                            std::optional<std::uint32_t> gateway) {
    AddressSettings settings;
    settings.mac = device.mac;
    settings.ip = ip;
    settings.mask = mask.value_or(device.mask);
    settings.gateway = gateway.value_or(device.gateway);
    settings.answeredOn = device.answeredOn;
    return settings;
}

}  // namespace

int changeAddress(CliStreams& io, const AddressChangeOptions& options, const MacAddress& mac,
                  std::uint32_t ip, std::optional<std::uint32_t> mask,
                  std::optional<std::uint32_t> gateway, std::string_view via) {
    std::string secret;
    bool given = false;
    if (!options.password.read(secret, given, options.timeout, io)) return ExitUsage;
    AdapterSelection adapter;
    if (!options.adapter.choose(adapter, io.err)) return ExitNetworkSetUp;
    // Stays in scope until the function returns, so it spans both the search below and the one in
    // verifyChange. The deadline has to be set before the first of them.
    TimingsGuard timings;
    timings.setProbeDeadline(options.timeout);

    DiscoverySession session(io.err);
    if (!options.adapter.openSession(session, adapter)) return ExitNetworkSetUp;
    std::vector<DeviceRecord> devices;
    // Unlike the search in verifyChange, a failure here ends the command, before anything has been
    // sent.
    if (!session.discover(devices)) return ExitNetworkSetUp;
    const std::string name = macString(mac);
    const DeviceRecord* found = findDeviceByMac(devices, mac);
    if (!found) {
        io.err << "zelkctl: " << name << ": no such device answered discovery\n";
        return ExitDeviceFailure;
    }
    const DeviceRecord device = *found;

    const AddressSettings settings = settingsFor(device, ip, mask, gateway);
    const PlannedChange planned{settings, ""};
    // This only warns; the assignment goes ahead whatever it finds.
    warnOfAddressConflicts(io.err, std::span(&planned, 1), devices);
    const std::uint8_t followUp = followUpFor(device);
    // Starts as an empty text because failureText tests its first character to tell whether the
    // device sent a message.
    char message[kMessageBufferSize] = "";
    AnswerConflict conflict;
    LostAdapter lost;
    const int result =
        assignAddress(settings, secret.c_str(), message, followUp, nullptr, &conflict, &lost);
    std::fill(secret.begin(), secret.end(), '\0');
    if (result != ReplyResult::Ok) {
        journalChange(io.err, changeEntry(device, settings, failedAssignmentResult(result), via));
        // A lost adapter is looked at before the result code: it explains the failure better than,
        // say, a missing answer would, and it changes the exit code.
        if (lost.loss != AdapterLoss::None) {
            io.err << "zelkctl: " << name << ": " << lostDuringChangeText(lost) << '\n';
            return ExitNetworkSetUp;
        }
        io.err << "zelkctl: " << name << ": " << failureText(result, message, conflict) << '\n';
        if (result == ReplyResult::Refused && !given)
            io.err << "zelkctl: the default password was sent; give the device's own with "
                      "--password-file or --password-stdin\n";
        return ExitDeviceFailure;
    }
    io.out << name << ": address " << ipv4String(settings.ip) << ", mask "
           << ipv4String(settings.mask) << ", gateway " << ipv4String(settings.gateway) << '\n';
    // Flushed now because the settling pause and a whole search follow before the next line of
    // output.
    io.out.flush();
    return verifyChange(io, options, session, device, settings, via);
}

}  // namespace zelk::cli
