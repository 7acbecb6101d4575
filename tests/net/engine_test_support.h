// Small builders shared by the engine's tests.
#pragma once

#include <arpa/inet.h>

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/reply_writer.h"
#include "registry/device_list.h"

namespace zelk::test {

inline MacAddress testMac(std::uint8_t last) {
    return {0x02, 0x5A, 0x00, 0x00, 0x00, last};
}

inline std::uint32_t netIp(const char* dotted) {
    return inet_addr(dotted);
}

inline std::vector<std::uint8_t> discoveryReply(std::uint8_t macLast, const char* ip,
                                                const std::string& name) {
    return ReplyWriter(MessageType::DiscoveryReply)
        .mac(testMac(macLast))
        .ip(netIp(ip))
        .name(name)
        .model(3)
        .bytes();
}

// Copies of the stored records, first to last (whatever the list holds them in).
inline const DeviceRecord& recordOf(const DeviceRecord& record) {
    return record;
}
template <typename Pointer>
const DeviceRecord& recordOf(const Pointer& record) {
    return *record;
}
inline std::vector<DeviceRecord> listedRecords() {
    std::lock_guard lock(g_deviceLock);
    std::vector<DeviceRecord> records;
    for (const auto& entry : g_deviceList) records.push_back(recordOf(entry));
    return records;
}

inline std::vector<std::uint8_t> statusReply(MessageType type, std::uint8_t status) {
    return ReplyWriter(type).status(status).bytes();
}

// The stored devices, first to last, as (last MAC byte, name).
inline std::vector<std::pair<int, std::string>> storedDevices() {
    std::lock_guard lock(g_deviceLock);
    std::vector<std::pair<int, std::string>> devices;
    for (const auto& record : g_deviceList) devices.emplace_back(record.mac[5], record.name);
    return devices;
}

inline void emptyDeviceList() {
    std::lock_guard lock(g_deviceLock);
    g_deviceList.clear();
}

}  // namespace zelk::test
