#include "cli/change_checks.h"

#include <algorithm>
#include <cstring>

#include "export/device_text.h"
#include "net/address_conflict.h"
#include "protocol/address_text.h"

namespace zelk::cli {
namespace {

std::string dotted(std::uint32_t networkOrder) {
    char text[kIpv4TextSize];
    return formatIpv4(networkOrder, text);
}

std::string macText(const MacAddress& mac) {
    char text[kMacTextSize];
    return formatMac(mac, text);
}

std::string nameOf(const DeviceRecord& device) {
    return toValidUtf8(std::string_view(device.name, strnlen(device.name, sizeof device.name)));
}

}  // namespace

void warnOfAddressConflicts(std::ostream& err, std::span<const PlannedChange> changes,
                            const std::vector<DeviceRecord>& devices) {
    std::vector<ConflictQuestion> questions;
    for (const PlannedChange& change : changes) {
        questions.push_back({change.settings.ip, change.settings.mac});
        for (const DeviceRecord& device : devices) {
            if (device.ip != change.settings.ip || device.mac == change.settings.mac ||
                change.settings.ip == 0)
                continue;
            err << "zelkctl: warning: " << change.line << dotted(change.settings.ip)
                << " is the address of device " << macText(device.mac) << " ("
                << visibleText(nameOf(device)) << ")\n";
        }
    }
    for (const AddressConflict& conflict : findAddressConflicts(questions)) {
        const auto change = std::find_if(changes.begin(), changes.end(), [&](const auto& c) {
            return c.settings.ip == conflict.ip;
        });
        err << "zelkctl: warning: " << (change != changes.end() ? change->line : std::string())
            << dotted(conflict.ip) << " is in use on the network by another host (MAC "
            << macText(conflict.holder) << "); sending anyway\n";
    }
}

std::string seenText(const ChangeVerdict& verdict, const AddressSettings& settings) {
    if (verdict.outcome != ChangeVerdict::Outcome::AnswersOtherwise) return {};
    const DeviceRecord& seen = *verdict.seen;
    std::string text = dotted(seen.ip);
    if (seen.mask != settings.mask) text += ", mask " + dotted(seen.mask);
    if (seen.gateway != settings.gateway) text += ", gateway " + dotted(seen.gateway);
    return text;
}

std::string verdictText(const ChangeVerdict& verdict, const AddressSettings& settings) {
    switch (verdict.outcome) {
        case ChangeVerdict::Outcome::Verified:
            return "Device " + macText(settings.mac) + " now answers at " + dotted(settings.ip) +
                   ".";
        case ChangeVerdict::Outcome::AnswersOtherwise:
            return "The device accepted the settings, but it answers with " +
                   seenText(verdict, settings) + ".";
        case ChangeVerdict::Outcome::NotAnswering:
            break;
    }
    return "The device accepted the settings, but it does not answer any more.";
}

ChangeEntry changeEntry(const DeviceRecord& before, const AddressSettings& after,
                        std::string_view result, std::string_view via, std::string seen) {
    ChangeEntry entry;
    entry.time = journalTimeNow();
    entry.mac = before.mac;
    entry.name = nameOf(before);
    entry.before = {before.ip, before.mask, before.gateway};
    entry.after = {after.ip, after.mask, after.gateway};
    entry.result = std::string(result);
    entry.via = std::string(via);
    entry.seen = std::move(seen);
    return entry;
}

void journalChange(std::ostream& err, const ChangeEntry& entry) {
    std::string error;
    if (!appendChange(entry, error))
        err << "zelkctl: warning: the change was made but not recorded: " << error << '\n';
}

}  // namespace zelk::cli
