// What zelkctl's set-ip, undo and provision say and record around a change: the warning of
// an address another host already uses (before sending), the verification's verdict
// (after), and the journal line of each change.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "journal/change_journal.h"
#include "net/address_assignment.h"
#include "net/change_verification.h"
#include "protocol/device_record.h"

namespace zelk::cli {

struct PlannedChange {
    AddressSettings settings;
    std::string line;  // how the warning names the change ("" for set-ip, "line 4: " for provision)
};

// Writes a warning for each new address that another listed device has, or that another
// host on the link answers for (the kernel's neighbour table after a probe datagram). Never
// stops the change.
void warnOfAddressConflicts(std::ostream& err, std::span<const PlannedChange> changes,
                            const std::vector<DeviceRecord>& devices);

// "Device 02:5A:00:00:00:03 now answers at 192.168.1.10." or what was seen instead.
std::string verdictText(const ChangeVerdict& verdict, const AddressSettings& settings);

ChangeEntry changeEntry(const DeviceRecord& before, const AddressSettings& after,
                        std::string_view result, std::string_view via, std::string seen = {});
// Appends the entry; a journal that cannot be written is a warning (the change is made).
void journalChange(std::ostream& err, const ChangeEntry& entry);

}  // namespace zelk::cli
