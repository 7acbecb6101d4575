// Finding a device of a search by its MAC, the one key a device is known by.
#pragma once

#include <span>

#include "protocol/device_record.h"

namespace zelk {

// The first record with this MAC, or null; valid as long as devices is.
const DeviceRecord* findDeviceByMac(std::span<const DeviceRecord> devices, const MacAddress& mac);

}  // namespace zelk
