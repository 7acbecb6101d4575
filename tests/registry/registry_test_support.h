// Records and a refresh-signal recorder shared by the registry's tests.
#pragma once

#include <arpa/inet.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/device_record.h"
#include "registry/device_list.h"

namespace zelk::test {

// A record as the decoder fills it from a discovery reply.
inline DeviceRecord makeRecord(const MacAddress& mac, const char* ip, const char* name,
                               std::uint8_t modelCode = 1) {
    DeviceRecord record{};
    record.magic = kMagic;
    record.messageType = 2;
    record.mac = mac;
    record.ip = inet_addr(ip);
    std::strncpy(record.name, name, kRecordTextSize - 1);
    record.modelCode = modelCode;
    return record;
}

inline MacAddress macEndingIn(std::uint8_t last) {
    return {0x02, 0x5A, 0x00, 0x00, 0x00, last};
}

// The stored MACs, first to last, read the way the main window reads.
inline std::vector<MacAddress> storedMacs() {
    std::lock_guard lock(g_deviceLock);
    std::vector<MacAddress> macs;
    for (const auto& record : g_deviceList) macs.push_back(record.mac);
    return macs;
}

}  // namespace zelk::test
