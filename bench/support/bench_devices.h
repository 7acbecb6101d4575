// The simulated devices the window's benchmarks list: distinct MACs (02:5A:00 and the
// number) and addresses spread over 127.0.0.0/8, sixteen models.
#pragma once

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "protocol/device_record.h"
#include "protocol/packet_format.h"

namespace zelk::bench {

// Device number i with no name and no mask.
inline DeviceRecord benchDevice(int i) {
    DeviceRecord record{};
    std::copy(kMagic.begin(), kMagic.end(), record.magic.begin());
    record.messageType = 2;
    record.mac = {0x02, 0x5A, 0x00, std::uint8_t(i >> 16), std::uint8_t(i >> 8), std::uint8_t(i)};
    record.modelCode = static_cast<std::uint8_t>(1 + i % 16);
    record.ip = htonl(0x7F000000u + static_cast<std::uint32_t>(i) * 7919u % 16777216u);
    return record;
}

// Devices 0 to count - 1, each finished by finish(i, record) (its name, its mask).
template <typename Finish>
std::shared_ptr<const std::vector<DeviceRecord>> benchDevices(int count, Finish finish) {
    auto devices = std::make_shared<std::vector<DeviceRecord>>();
    devices->reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        DeviceRecord record = benchDevice(i);
        finish(i, record);
        devices->push_back(record);
    }
    return devices;
}

}  // namespace zelk::bench
