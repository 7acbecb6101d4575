// Lets the window end an engine wait before its deadline (Cancel in a progress dialog).
//
// Threads: cancel() may be called from any thread, and from a signal handler; the engine
// tests the flag on the thread that runs the wait, at least every kCancelCheckInterval, so
// a cancelled wait returns within that time. A pause (sleepFor) is woken by cancel() itself.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace zelk {

inline constexpr std::chrono::milliseconds kCancelCheckInterval{100};

class CancelFlag {
  public:
    void cancel();
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed) != 0; }
    // Sleeps for duration or until cancel(), whichever comes first; false when cancelled.
    bool sleepFor(std::chrono::steady_clock::duration duration) const;

  private:
    // A futex word: cancel() stays a store and a wake, safe in a signal handler.
    std::atomic<std::uint32_t> m_cancelled{0};
    static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
};

// True when a flag is given and has been raised.
inline bool isCancelled(const CancelFlag* flag) {
    return flag && flag->cancelled();
}

}  // namespace zelk
