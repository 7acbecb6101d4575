// The worker's stop signal in the shape of a mutex that one thread owns while the worker
// may run and that the worker only tests.
//
// A std::mutex will not do: it must be unlocked by the thread that locked it, and a locked
// one must not be destroyed, while this one is released by whichever thread the
// application closes on and may be left owned when the process ends. Ownership here is a
// flag guarded by an internal std::mutex, so every use is legal from any thread.
#pragma once

#include <condition_variable>
#include <mutex>

namespace zelk {

class StopMutex {
  public:
    // Waits without limit until the mutex is free, then owns it.
    void lock();
    // Owns the mutex only when it is free at once.
    bool try_lock();
    void unlock();

  private:
    std::mutex m_lock;
    std::condition_variable m_released;
    bool m_owned = false;
};

}  // namespace zelk
