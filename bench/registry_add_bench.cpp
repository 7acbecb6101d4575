#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "registry/device_list.h"

namespace {

using namespace zelk;

std::vector<DeviceRecord> distinctDevices(std::int64_t count) {
    std::vector<DeviceRecord> records(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < records.size(); ++i) {
        DeviceRecord& r = records[i];
        r.magic = kMagic;
        r.messageType = 2;
        r.mac = {0x02,
                 0x5A,
                 0x00,
                 static_cast<std::uint8_t>(i >> 16),
                 static_cast<std::uint8_t>(i >> 8),
                 static_cast<std::uint8_t>(i)};
        r.ip = static_cast<std::uint32_t>(i);
        std::strcpy(r.name, "device");
        r.modelCode = static_cast<std::uint8_t>(i % 17);
    }
    return records;
}

// One discovery pass: the list starts empty (cleared outside the timing) and every device
// is added once, under the lock the pass holds.
void addDistinct(benchmark::State& state) {
    const std::vector<DeviceRecord> records = distinctDevices(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        clearDeviceList();
        state.ResumeTiming();
        std::lock_guard pass(g_deviceLock);
        for (const DeviceRecord& r : records) addOrReplaceDevice(r);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["devices"] = static_cast<double>(getDeviceCount());
}
BENCHMARK(addDistinct)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same on a cold heap, as the window's passes meet it: the last pass's records went to
// the window, so the list stores into memory no one has touched yet (its page faults
// counted).
void addDistinctColdHeap(benchmark::State& state) {
    const std::vector<DeviceRecord> records = distinctDevices(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::lock_guard lock(g_deviceLock);
            DeviceSnapshot handedOver = g_deviceList.share();
            g_deviceList.clear();
        }  // and the window let go of it
        state.ResumeTiming();
        std::lock_guard pass(g_deviceLock);
        for (const DeviceRecord& r : records) addOrReplaceDevice(r);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["devices"] = static_cast<double>(getDeviceCount());
}
BENCHMARK(addDistinctColdHeap)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// Every device answers again: each add replaces a record where it stands.
void replaceAll(benchmark::State& state) {
    const std::vector<DeviceRecord> records = distinctDevices(state.range(0));
    clearDeviceList();
    for (const DeviceRecord& r : records) addOrReplaceDevice(r);
    for (auto _ : state) {
        std::lock_guard pass(g_deviceLock);
        for (const DeviceRecord& r : records) addOrReplaceDevice(r);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["devices"] = static_cast<double>(getDeviceCount());
}
BENCHMARK(replaceAll)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
