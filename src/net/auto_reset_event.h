// An auto-reset event made of a mutex and a condition variable: set() lets one wait
// through, and sets given while nobody waits collapse into one.
#pragma once

#include <condition_variable>
#include <mutex>

namespace zelk {

class AutoResetEvent {
  public:
    explicit AutoResetEvent(bool signalled = false) : m_signalled(signalled) {}

    void set();
    void reset();
    // Waits until the event is signalled and resets it.
    void wait();

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_signalled;
};

}  // namespace zelk
