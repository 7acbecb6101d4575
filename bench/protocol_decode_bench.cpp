/*
 * Times the decoding of two replies, a full discovery answer and a refusal with its text. Each
 * packet is built once before the loop, so the writer's cost stays out of the figures, and the
 * output record or buffer is reused from one iteration to the next.
 */
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "protocol/reply_decoder.h"
#include "protocol/reply_writer.h"

namespace {

using namespace zelk;

// What a device sends in answer to discovery: ten fields, 84 bytes in all.
std::vector<std::uint8_t> typicalDiscoveryReply() {
    return ReplyWriter(MessageType::DiscoveryReply)
        .mac({0x02, 0x5A, 0x00, 0x12, 0x34, 0x56})
        .ip(inet_addr("192.168.1.10"))
        .mask(inet_addr("255.255.255.0"))
        .gateway(inet_addr("192.168.1.1"))
        .name("Boiler house east")
        .auxText("fw 4.2.7")
        .model(9)
        .auxCode(0x22)
        .extraText("S/N 00123456")
        .filler()
        .bytes();
}

void decodeDiscoveryReply(benchmark::State& state) {
    const std::vector<std::uint8_t> packet = typicalDiscoveryReply();
    DeviceRecord record{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeReply(packet, record, nullptr));
        // Makes the compiler assume that memory is read here, so that stores into the record
        // cannot be dropped as unused.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    // At 84 bytes a packet, 1,000 iterations count as 84,000 bytes.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(packet.size()));
    state.counters["packet_bytes"] = static_cast<double>(packet.size());
}
BENCHMARK(decodeDiscoveryReply);

void decodeRefusal(benchmark::State& state) {
    const std::vector<std::uint8_t> packet =
        ReplyWriter(MessageType::SetAddressReply).status(0xFF).message("Wrong password").bytes();
    char message[kMessageBufferSize];
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeReplyCode(packet, message));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(decodeRefusal);

}  // namespace

BENCHMARK_MAIN();
