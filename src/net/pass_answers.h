// The first discovery reply of each MAC within one pass, so that a second reply for the
// same MAC can be told apart: the same device saying the same again, or a conflict (another
// sender, or other contents). Anyone on the network can answer for any MAC, so a conflict
// keeps the first reply and flags the device rather than letting the last one win.
//
// Threads: used by the discovery pass only, under g_deviceLock.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "protocol/device_record.h"

namespace zelk {

class PassAnswers {
  public:
    enum class Verdict {
        First,     // no reply for this MAC yet in this pass
        Repeat,    // the same sender with the same contents as the first
        Conflict,  // another sender or other contents than the first
    };

    // source in network order; answeredOn: the adapter bit it came through. Through another
    // adapter than the first, the same contents are a repeat whatever the sender's address:
    // a device on a bridged network is seen from each adapter's side.
    Verdict note(const DeviceRecord& record, std::uint32_t source, std::uint32_t answeredOn = 0);
    // A first reply that was not stored after all (the list was full).
    void forget(const MacAddress& mac);
    // A new pass; keeps the memory for the next.
    void clear() { m_first.clear(); }

  private:
    struct Answer {
        std::uint32_t source;
        std::uint64_t digest;
        std::uint32_t answeredOn;
    };
    std::unordered_map<std::uint64_t, Answer> m_first;
};

}  // namespace zelk
