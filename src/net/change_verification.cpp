#include "net/change_verification.h"

#include <algorithm>
#include <mutex>

#include "net/discovery_pass.h"
#include "net/discovery_worker.h"
#include "net/search_sockets.h"
#include "registry/device_list.h"
#include "registry/device_lookup.h"

namespace zelk {

ChangeVerdict judgeChange(std::span<const DeviceRecord> devices, const AddressSettings& expected) {
    const DeviceRecord* device = findDeviceByMac(devices, expected.mac);
    ChangeVerdict verdict;
    if (!device) return verdict;
    verdict.seen = *device;
    const bool took = device->ip == expected.ip && device->mask == expected.mask &&
                      device->gateway == expected.gateway;
    verdict.outcome =
        took ? ChangeVerdict::Outcome::Verified : ChangeVerdict::Outcome::AnswersOtherwise;
    return verdict;
}

std::string seenText(const ChangeVerdict& verdict, const AddressSettings& settings) {
    if (verdict.outcome != ChangeVerdict::Outcome::AnswersOtherwise) return {};
    const DeviceRecord& seen = *verdict.seen;
    std::string text = ipv4String(seen.ip);
    if (seen.mask != settings.mask) text += ", mask " + ipv4String(seen.mask);
    if (seen.gateway != settings.gateway) text += ", gateway " + ipv4String(seen.gateway);
    return text;
}

std::vector<DeviceRecord> searchForVerification() {
    std::vector<SearchSocket> sockets;
    {
        std::lock_guard lock(g_deviceLock);
        // Every adapter the worker searches: a device may answer on any of them, and the
        // pass's figures name them as the worker's do.
        sockets = publishedSearchSockets();
        // A device that answered an earlier pass must not count as answering this one.
        g_deviceList.clear();
    }
    std::vector<DeviceRecord> devices;
    if (sockets.empty()) return devices;
    // Not under the lock: a failed pass shows its box only once the lock is free.
    runDiscoveryPass(sockets);
    std::lock_guard lock(g_deviceLock);
    devices.reserve(g_deviceList.count());
    for (const DeviceRecord& record : g_deviceList) devices.push_back(record);
    return devices;
}

}  // namespace zelk
