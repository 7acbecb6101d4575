// Coalescing of the discovery worker's UpdateDiscovery messages.
//
// A pass posts one UpdateDiscovery per stored reply and holds g_deviceLock until it ends,
// so every one of them that is handled after the pass rebuilds the same rows from the same
// complete list. The poster counts each message before it posts it; the handler takes one
// off the count and skips its rebuild while the count shows a later UpdateDiscovery on its
// way: that one rebuilds from a list at least as new, and it still comes before the pass's
// FinishedDiscovery (the worker posts that after all its updates). A message posted by
// anyone else is not counted and always rebuilds.
//
// Threads: notePosted and withdraw on any thread, takeIsLast on the UI thread.
#pragma once

#include <atomic>

namespace zelk {

class PostedUpdates {
  public:
    void notePosted() { m_pending.fetch_add(1, std::memory_order_acq_rel); }
    // The post that was counted did not reach a window (none exists yet or any more).
    void withdraw() { takeOne(); }
    // For the handler of one UpdateDiscovery: false while a later counted one is still to
    // come, true when this one must rebuild.
    bool takeIsLast() { return takeOne() <= 1; }

  private:
    // Takes one off a positive count; returns the count before (0: nothing was counted).
    int takeOne() {
        int pending = m_pending.load(std::memory_order_acquire);
        while (pending > 0 &&
               !m_pending.compare_exchange_weak(pending, pending - 1, std::memory_order_acq_rel)) {
        }
        return pending;
    }

    std::atomic<int> m_pending{0};
};

}  // namespace zelk
