/*
 * Scans the records one by one from the front, needing no index or sorted order; an empty span
 * gives null.
 */
#include "registry/device_lookup.h"

#include <algorithm>

namespace zelk {

const DeviceRecord* findDeviceByMac(std::span<const DeviceRecord> devices, const MacAddress& mac) {
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [&](const DeviceRecord& device) { return device.mac == mac; });
    return found == devices.end() ? nullptr : &*found;
}

}  // namespace zelk
