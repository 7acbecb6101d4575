#include "net/pass_answers.h"

#include <cstring>

namespace zelk {
namespace {

std::uint64_t macKey(const MacAddress& mac) {
    std::uint64_t key = 0;
    for (std::uint8_t byte : mac) key = key << 8 | byte;
    return key;
}

// FNV-1a over what a reply says about the device. The decoder clears the text fields
// whole, so the bytes after each text's end are the same for the same text.
std::uint64_t contentsDigest(const DeviceRecord& record) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    const auto mix = [&hash](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3u;
    };
    mix(&record.ip, sizeof record.ip);
    mix(&record.mask, sizeof record.mask);
    mix(&record.gateway, sizeof record.gateway);
    mix(&record.modelCode, sizeof record.modelCode);
    mix(&record.auxCode, sizeof record.auxCode);
    mix(record.name, sizeof record.name);
    mix(record.auxText, sizeof record.auxText);
    return hash;
}

}  // namespace

PassAnswers::Verdict PassAnswers::note(const DeviceRecord& record, std::uint32_t source,
                                       std::uint32_t answeredOn) {
    const Answer answer{source, contentsDigest(record), answeredOn};
    const auto [found, added] = m_first.try_emplace(macKey(record.mac), answer);
    if (added) return Verdict::First;
    const Answer& first = found->second;
    const bool sameSender = first.source == answer.source || first.answeredOn != answeredOn;
    return sameSender && first.digest == answer.digest ? Verdict::Repeat : Verdict::Conflict;
}

void PassAnswers::forget(const MacAddress& mac) {
    m_first.erase(macKey(mac));
}

}  // namespace zelk
