#include "net/pass_answers.h"

#include <cstring>
#include <new>

#include "registry/device_list.h"

namespace zelk {
namespace {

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

PassAnswers::Verdict PassAnswers::note(std::size_t position, const DeviceRecord& record,
                                       std::uint32_t source, std::uint32_t answeredOn) {
    if (!m_answers) clear();
    const std::uint64_t digest = contentsDigest(record);
    Answer& answer = m_answers[position];
    if (answer.generation != m_generation) {
        answer = {digest, source, m_generation, answeredOn};
        return Verdict::First;
    }
    const bool sameSender = answer.source == source || answer.answeredOn != answeredOn;
    return sameSender && answer.digest == digest ? Verdict::Repeat : Verdict::Conflict;
}

void PassAnswers::clear() {
    if (++m_generation == 0) {  // after four thousand million passes: start the table anew
        m_answers.reset();
        m_generation = 1;
    }
    if (!m_answers) {
        m_answers.reset(static_cast<Answer*>(std::calloc(kMaxDevices, sizeof(Answer))));
        if (!m_answers) throw std::bad_alloc();
    }
}

}  // namespace zelk
