// zelkctl's output of a large search without the search: the JSON and CSV writers over
// 50,000 records as the simulator's devices fill them, with a device book that knows every
// one of them (as after the first search), written to /dev/null so that only the writing
// is timed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "book/device_book.h"
#include "cli/device_output.h"
#include "net/adapter_set.h"

namespace {

using namespace zelk;

std::vector<DeviceRecord> simulatedDevices(std::size_t count) {
    std::vector<DeviceRecord> records(count);
    for (std::size_t i = 0; i < count; ++i) {
        DeviceRecord& r = records[i];
        std::memset(&r, 0, sizeof r);
        r.magic = kMagic;
        r.messageType = 2;
        const std::size_t n = i + 1;
        r.mac = {0x02,
                 0x5A,
                 0x00,
                 static_cast<std::uint8_t>(n >> 16),
                 static_cast<std::uint8_t>(n >> 8),
                 static_cast<std::uint8_t>(n)};
        const std::uint8_t ip[4] = {127, 1, static_cast<std::uint8_t>(n >> 8),
                                    static_cast<std::uint8_t>(n)};
        std::memcpy(&r.ip, ip, 4);
        const std::uint8_t mask[4] = {255, 0, 0, 0}, gateway[4] = {127, 0, 0, 1};
        std::memcpy(&r.mask, mask, 4);
        std::memcpy(&r.gateway, gateway, 4);
        std::snprintf(r.name, sizeof r.name, "Device %zu", n);
        r.modelCode = static_cast<std::uint8_t>(n % 17);
    }
    return records;
}

void writeList(benchmark::State& state, cli::OutputFormat format) {
    const std::vector<DeviceRecord> records = simulatedDevices(std::size_t(state.range(0)));
    std::vector<const DeviceRecord*> rows;
    for (const DeviceRecord& r : records) rows.push_back(&r);
    DeviceBook book;
    book.recordSearch(std::span<const DeviceRecord>(records), 1798200000, "");
    std::ofstream nowhere("/dev/null");
    for (auto _ : state)
        cli::writeDevices(nowhere, rows, format, CsvCells::FormulaGuarded, &book,
                          searchAdapterColumnText);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void writeJson(benchmark::State& state) {
    writeList(state, cli::OutputFormat::Json);
}
void writeCsv(benchmark::State& state) {
    writeList(state, cli::OutputFormat::Csv);
}
BENCHMARK(writeJson)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(writeCsv)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
