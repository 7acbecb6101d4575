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
