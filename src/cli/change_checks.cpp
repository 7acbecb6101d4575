/*
 * Builds the warnings, verdict sentences and journal entries that surround an address change.
 * Conflicts are looked for in two places, the devices already listed and then the network, and
 * both only write to the error stream. A change's outcome is turned into text by verdictText,
 * while changeEntry and journalChange put it on record.
 */
#include "cli/change_checks.h"

#include <algorithm>
#include <cstring>

#include "export/device_text.h"
#include "net/address_conflict.h"
#include "protocol/address_text.h"

namespace zelk::cli {
namespace {

// strnlen stops at the array's size, because a name that fills the array has no terminating zero.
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
            // A device that already holds its planned address is no conflict with itself, and 0
            // means no address, which several devices may share.
            if (device.ip != change.settings.ip || device.mac == change.settings.mac ||
                change.settings.ip == 0)
                continue;
            err << "zelkctl: warning: " << change.line << ipv4String(change.settings.ip)
                << " is the address of device " << macString(device.mac) << " ("
                << visibleText(nameOf(device)) << ")\n";
        }
    }
    for (const AddressConflict& conflict : findAddressConflicts(questions)) {
        // A conflict is traced back to its change by address alone, so when two changes plan the
        // same address the warning names the first one's line.
        const auto change = std::find_if(changes.begin(), changes.end(), [&](const auto& c) {
            return c.settings.ip == conflict.ip;
        });
        err << "zelkctl: warning: " << (change != changes.end() ? change->line : std::string())
            << ipv4String(conflict.ip) << " is in use on the network by another host (MAC "
            << macString(conflict.holder) << "); sending anyway\n";
    }
}

std::string verdictText(const ChangeVerdict& verdict, const AddressSettings& settings) {
    switch (verdict.outcome) {
        case ChangeVerdict::Outcome::Verified:
            return "Device " + macString(settings.mac) + " now answers at " +
                   ipv4String(settings.ip) + ".";
        case ChangeVerdict::Outcome::AnswersOtherwise:
            return "The device accepted the settings, but it answers with " +
                   seenText(verdict, settings) + ".";
        case ChangeVerdict::Outcome::NotAnswering:
            // Leaves the switch for the sentence below, which thus also covers a value outside the
            // enumerators.
            break;
    }
    return "The device accepted the settings, but it does not answer any more.";
}

// MAC and name come from the device as it was before the change; after supplies only the three
// addresses. The time is taken here, so the entry should be built when the change is made, not
// ahead of it.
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

// Returns nothing, so a failed append shows only as the warning and cannot alter the caller's exit
// code.
void journalChange(std::ostream& err, const ChangeEntry& entry) {
    std::string error;
    if (!appendChange(entry, error))
        err << "zelkctl: warning: the change was made but not recorded: " << error << '\n';
}

}  // namespace zelk::cli
