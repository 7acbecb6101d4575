// What the registry's tests share beside the test devices.
#pragma once

#include <arpa/inet.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/device_record.h"
#include "registry/device_list.h"
#include "support/test_devices.h"

namespace zelk::test {

// The stored MACs, first to last, read the way the main window reads.
inline std::vector<MacAddress> storedMacs() {
    std::lock_guard lock(g_deviceLock);
    std::vector<MacAddress> macs;
    for (const auto& record : g_deviceList) macs.push_back(record.mac);
    return macs;
}

}  // namespace zelk::test
