// Any datagram a network can deliver: the decoder must stay inside the bytes, give one of
// its three results, and change the record and message buffer only as allowed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "protocol/reply_decoder.h"

namespace {

using namespace zelk;

// Fill bytes that make a write visible. Read as a messageType, the record's pattern is 165, which
// equals none of the types tested below.
constexpr std::uint8_t kRecordPattern = 0xA5;
constexpr char kMessagePattern = 0x5A;

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// The search stops at size, so a text without its NUL is reported instead of being read past its
// end.
bool terminatedWithin(const char* text, std::size_t size) {
    return std::memchr(text, '\0', size) != nullptr;
}

// Fills the whole object, because the checks below compare records bytewise with memcmp.
DeviceRecord patterned() {
    DeviceRecord record;
    std::memset(&record, kRecordPattern, sizeof record);
    return record;
}

}  // namespace

// Decodes the packet once into patterned buffers, checks what changed against the result, then
// decodes it again in other ways and expects the first outcome each time.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> packet(data, size);
    const DeviceRecord before = patterned();

    DeviceRecord record = before;
    char message[kMessageBufferSize];
    std::memset(message, kMessagePattern, sizeof message);
    const int result = decodeReply(packet, record, message);
    require(result == ReplyResult::Ok || result == ReplyResult::BadReply ||
                result == ReplyResult::Refused,
            "result is 0, 3 or 4");

    // The size test comes first, so that memcmp does not read past a shorter input.
    const bool magic = size >= 4 && std::memcmp(data, "ZELK", 4) == 0;
    const bool recordChanged = std::memcmp(&record, &before, sizeof record) != 0;
    char untouched[kMessageBufferSize];
    std::memset(untouched, kMessagePattern, sizeof untouched);
    // A written message always ends in a NUL, so a write always shows here.
    const bool messageChanged = std::memcmp(message, untouched, sizeof message) != 0;
    require(magic || (!recordChanged && !messageChanged), "untouched without the magic");
    // Three cases follow: a discovery reply that filled the record, another reply that set only
    // its type, and an untouched record, which must also mean an untouched message.
    if (recordChanged && record.messageType == 2) {
        require(isValidRecord(record), "a filled record is valid");
        require(terminatedWithin(record.name, kRecordTextSize), "name terminated");
        require(terminatedWithin(record.auxText, kRecordTextSize), "auxText terminated");
        require(record.modelCode <= 16, "modelCode at most 16");
        require(record.auxCode < 128, "auxCode below 128");
        require(!messageChanged, "a discovery reply writes no message");
    } else if (recordChanged) {
        require(record.messageType == 4 || record.messageType == 6, "type 4 or 6 only");
        // With the type put back to the pattern byte, the copy equals the record from before only
        // if no other field was written.
        DeviceRecord rest = record;
        rest.messageType = kRecordPattern;
        require(std::memcmp(&rest, &before, sizeof rest) == 0, "only messageType set");
    } else {
        require(!messageChanged, "no message without a verdict");
    }
    if (messageChanged) {
        require(result == ReplyResult::Refused, "a message only with a refusal");
        require(terminatedWithin(message, kMessageBufferSize), "message terminated");
    }

    // Without a message buffer, and through decodeReplyCode, the same outcome.
    DeviceRecord again = before;
    require(decodeReply(packet, again, nullptr) == result, "same result without buffer");
    require(std::memcmp(&again, &record, sizeof again) == 0, "same record without buffer");
    require(decodeReplyCode(packet, nullptr) == result, "decodeReplyCode agrees");

    // A longer datagram is its first kPacketBufferSize bytes.
    if (size > kPacketBufferSize) {
        // Starts from the same patterned record as the first run, so that fields left alone
        // compare equal too.
        DeviceRecord cut = before;
        require(decodeReply(packet.first(kPacketBufferSize), cut, nullptr) == result,
                "oversized decodes like its first 1456 bytes");
        require(std::memcmp(&cut, &record, sizeof cut) == 0, "same record when cut");
    }
    return 0;
}
