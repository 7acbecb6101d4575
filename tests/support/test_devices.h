// A device's record as the decoder fills it from a discovery reply: MAC 02:5A:00:00:HI:LO for
// device number 0 to 65535, mask 255.0.0.0, gateway 127.0.0.1 (the simulator's defaults).
#pragma once

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "protocol/device_record.h"
#include "protocol/packet_format.h"

namespace zelk::test {

inline MacAddress testMac(unsigned number) {
    return {0x02,
            0x5A,
            0x00,
            0x00,
            static_cast<std::uint8_t>(number >> 8),
            static_cast<std::uint8_t>(number)};
}

inline DeviceRecord testDevice(const MacAddress& mac, const char* ip, const std::string& name,
                               std::uint8_t model = 1) {
    DeviceRecord record{};
    record.magic = kMagic;
    record.messageType = 2;
    record.mac = mac;
    record.modelCode = model;
    record.ip = inet_addr(ip);
    std::snprintf(record.name, sizeof record.name, "%s", name.c_str());
    record.mask = inet_addr("255.0.0.0");
    record.gateway = inet_addr("127.0.0.1");
    return record;
}

inline DeviceRecord testDevice(unsigned number, const char* ip, const std::string& name,
                               std::uint8_t model = 1) {
    return testDevice(testMac(number), ip, name, model);
}

}  // namespace zelk::test
