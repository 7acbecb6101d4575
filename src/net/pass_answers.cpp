/*
 * Sorts the replies of a pass by stamping one entry per list position with the pass's generation.
 * note() writes an entry only for a first reply, so later ones are measured against that one, and
 * clear() makes the entries stale by raising the generation.
 */
#include "net/pass_answers.h"

#include <cstring>
#include <new>

#include "registry/device_list.h"

namespace zelk {

bool sameContents(const DeviceRecord& a, const DeviceRecord& b) {
    // A text is compared up to its end: what lies behind its NUL says nothing.
    return a.ip == b.ip && a.mask == b.mask && a.gateway == b.gateway &&
           a.modelCode == b.modelCode && a.auxCode == b.auxCode &&
           std::strncmp(a.name, b.name, kRecordTextSize) == 0 &&
           std::strncmp(a.auxText, b.auxText, kRecordTextSize) == 0;
}

PassAnswers::Verdict PassAnswers::note(std::size_t position, const DeviceRecord& record,
                                       std::uint32_t source, std::uint32_t answeredOn,
                                       const DeviceRecord* listed) {
    if (!m_answers) clear();
    Answer& answer = m_answers[position];
    if (answer.generation != m_generation || listed == nullptr) {
        answer = {source, m_generation, answeredOn};
        return Verdict::First;
    }
    // After source A on adapter bit 1, source B on bit 1 is a conflict, but on bit 2 with equal
    // contents a repeat.
    const bool sameSender = answer.source == source || answer.answeredOn != answeredOn;
    return sameSender && sameContents(*listed, record) ? Verdict::Repeat : Verdict::Conflict;
}

void PassAnswers::clear() {
    // Without a new table, an entry from the earlier round could match a reused number; zeroed
    // entries never match 1.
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
