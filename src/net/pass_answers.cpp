#include "net/pass_answers.h"

#include <cstring>

#include "registry/device_list.h"

namespace zelk {
namespace {

// Four times the most answers a pass keeps (the list's cap; a MAC the cap refuses is
// forgotten at once), so a probe stays short.
constexpr std::size_t kSlotCount = 4 * kMaxDevices;  // a power of two
static_assert((kSlotCount & (kSlotCount - 1)) == 0);
constexpr int kShift = 64 - 18;
static_assert(std::size_t{1} << (64 - kShift) == kSlotCount);

std::size_t homeOf(std::uint64_t mac) {
    return static_cast<std::size_t>((mac * 0x9E3779B97F4A7C15ull) >> kShift);
}

std::uint64_t macKey(const MacAddress& mac) {
    std::uint64_t key = 0;
    for (std::uint8_t byte : mac) key = key << 8 | byte;
    return key;
}

// FNV-1a, a word at a time, over what a reply says about the device. A text is read up to
// its end (the decoder clears the rest of its field), and its length goes in too, so the
// same texts always give the same digest.
class Digest {
  public:
    template <typename T>
    void add(const T& value) {
        addBytes(&value, sizeof value);
    }
    void addText(const char (&text)[kRecordTextSize]) {
        const std::size_t length = strnlen(text, kRecordTextSize);
        add(length);
        addBytes(text, length);
    }
    std::uint64_t value() const { return m_hash; }

  private:
    void addBytes(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (; size >= 8; bytes += 8, size -= 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes, 8);
            mix(word);
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, bytes, size);
        mix(tail ^ size << 56);
    }
    void mix(std::uint64_t word) { m_hash = (m_hash ^ word) * 0x100000001b3u; }

    std::uint64_t m_hash = 0xcbf29ce484222325u;
};

std::uint64_t contentsDigest(const DeviceRecord& record) {
    Digest digest;
    digest.add(record.ip);
    digest.add(record.mask);
    digest.add(record.gateway);
    digest.add(record.modelCode);
    digest.add(record.auxCode);
    digest.addText(record.name);
    digest.addText(record.auxText);
    return digest.value();
}

}  // namespace

PassAnswers::Answer* PassAnswers::slotOf(std::uint64_t mac) {
    if (m_slots.empty()) m_slots.assign(kSlotCount, Answer{});
    std::size_t slot = homeOf(mac);
    for (;;) {
        Answer& answer = m_slots[slot];
        if (answer.generation != m_generation || answer.mac == mac) return &answer;
        slot = (slot + 1) & (kSlotCount - 1);
    }
}

PassAnswers::Verdict PassAnswers::note(const DeviceRecord& record, std::uint32_t source,
                                       std::uint32_t answeredOn) {
    const std::uint64_t mac = macKey(record.mac);
    const std::uint64_t digest = contentsDigest(record);
    Answer* answer = slotOf(mac);
    if (answer->generation != m_generation) {
        *answer = {mac, digest, source, m_generation, answeredOn};
        return Verdict::First;
    }
    const bool sameSender = answer->source == source || answer->answeredOn != answeredOn;
    return sameSender && answer->digest == digest ? Verdict::Repeat : Verdict::Conflict;
}

void PassAnswers::forget(const MacAddress& mac) {
    Answer* answer = slotOf(macKey(mac));
    if (answer->generation != m_generation) return;
    // Emptied, then the answers after it that probed past it moved back, so that every
    // answer stays reachable from its home (linear probing's deletion by backward shift).
    std::size_t hole = static_cast<std::size_t>(answer - m_slots.data());
    answer->generation = m_generation - 1;
    for (std::size_t next = (hole + 1) & (kSlotCount - 1);; next = (next + 1) & (kSlotCount - 1)) {
        Answer& candidate = m_slots[next];
        if (candidate.generation != m_generation) return;
        const std::size_t home = homeOf(candidate.mac);
        // It may fill the hole when the hole lies on its way from home to where it is.
        if (((next - home) & (kSlotCount - 1)) >= ((next - hole) & (kSlotCount - 1))) {
            m_slots[hole] = candidate;
            candidate.generation = m_generation - 1;
            hole = next;
        }
    }
}

void PassAnswers::clear() {
    if (++m_generation == 0) {  // after four thousand million passes: start the table anew
        m_slots.clear();
        m_generation = 1;
    }
}

}  // namespace zelk
