// The first discovery reply of each device within one pass, so that a second reply for the
// same MAC can be told apart: the same device saying the same again, or a conflict (another
// sender, or other contents). Anyone on the network can answer for any MAC, so a conflict
// keeps the first reply and flags the device rather than letting the last one win.
//
// Kept at the pace replies arrive: the answers stand by the device's position in the list,
// so the list's one look-up by MAC serves both and a burst of new devices writes them in
// order. Only the first reply's sender and adapter are kept: its contents are the list's
// record, which a second reply (rare) is compared with field by field. A new pass only
// moves a generation on.
//
// Threads: used by the discovery pass only, under g_deviceLock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "protocol/device_record.h"

namespace zelk {

class PassAnswers {
  public:
    enum class Verdict {
        First,     // no reply for this device yet in this pass
        Repeat,    // the same sender with the same contents as the first
        Conflict,  // another sender or other contents than the first
    };

    // position: where the reply's device stands in the list (below kMaxDevices); source in
    // network order; answeredOn: the adapter bit it came through; listed: the list's record
    // at position (null for a device new to the list), which after a First holds that first
    // reply's contents. Through another adapter than the first, the same contents are a
    // repeat whatever the sender's address: a device on a bridged network is seen from each
    // adapter's side.
    Verdict note(std::size_t position, const DeviceRecord& record, std::uint32_t source,
                 std::uint32_t answeredOn, const DeviceRecord* listed);
    // A new pass; keeps the memory for the next (and makes it before the first).
    void clear();

  private:
    struct Answer {
        std::uint32_t source;
        std::uint32_t generation;  // the pass it belongs to; another pass's is no answer
        std::uint32_t answeredOn;
    };

    // By position, kMaxDevices of them; zeroed by the system, so that only the pages of the
    // positions a pass uses become resident (generation 0 is no pass's).
    struct Free {
        void operator()(Answer* answers) const { std::free(answers); }
    };
    std::unique_ptr<Answer[], Free> m_answers;
    std::uint32_t m_generation = 1;
};

// What a discovery reply says about the device (addresses, codes, texts), compared as the
// decoder leaves them; the MAC, the adapters and the conflict flag are not part of it.
bool sameContents(const DeviceRecord& a, const DeviceRecord& b);

}  // namespace zelk
