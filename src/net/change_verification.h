// Whether a device really took the settings it accepted: its acceptance is only its own word
// (or that of any host that forges the reply), so one search afterwards must show it
// answering with the new address, mask and gateway.
//
// Threads: searchForVerification waits for g_deviceLock and for a whole discovery pass, so
// it runs on a thread that may wait (never the UI thread); judgeChange runs anywhere.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/address_assignment.h"
#include "protocol/device_record.h"

namespace zelk {

struct ChangeVerdict {
    enum class Outcome {
        Verified,          // the device answers with the new address, mask and gateway
        AnswersOtherwise,  // it answers, but with other settings (seen says which)
        NotAnswering,      // no device with its MAC answered the search
    };
    Outcome outcome = Outcome::NotAnswering;
    std::optional<DeviceRecord> seen;  // the device's reply to the search, when it answered
};

// What one search's devices say about the change to expected (by its MAC).
ChangeVerdict judgeChange(std::span<const DeviceRecord> devices, const AddressSettings& expected);
// For the journal: the address (and the mask and gateway, where they differ from expected) a
// device answered with instead; empty unless it answers otherwise.
std::string seenText(const ChangeVerdict& verdict, const AddressSettings& expected);

// Empties the device list and runs one discovery pass through every socket the worker
// searches with (publishedSearchSockets); the devices it found. Empty when there is no
// socket yet. A pass's failure is reported by the pass.
std::vector<DeviceRecord> searchForVerification();

}  // namespace zelk
