// Lets the window end an engine wait before its deadline (Cancel in a progress dialog).
//
// Threads: cancel() may be called from any thread; the engine tests the flag on the thread
// that runs the wait, at least every kCancelCheckInterval, so a cancelled wait returns
// within that time.
#pragma once

#include <atomic>
#include <chrono>

namespace zelk {

inline constexpr std::chrono::milliseconds kCancelCheckInterval{100};

class CancelFlag {
  public:
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

  private:
    std::atomic<bool> m_cancelled{false};
};

// True when a flag is given and has been raised.
inline bool isCancelled(const CancelFlag* flag) {
    return flag && flag->cancelled();
}

}  // namespace zelk
