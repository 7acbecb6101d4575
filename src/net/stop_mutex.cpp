/*
 * Ownership is the flag m_owned; m_lock is held only while the flag is tested or changed, not for
 * as long as it is owned.
 */
#include "net/stop_mutex.h"

namespace zelk {

void StopMutex::lock() {
    std::unique_lock lock(m_lock);
    // Tested again on each wake, as try_lock may take the flag first.
    m_released.wait(lock, [this] { return !m_owned; });
    m_owned = true;
}

bool StopMutex::try_lock() {
    std::lock_guard lock(m_lock);
    if (m_owned) return false;
    m_owned = true;
    return true;
}

void StopMutex::unlock() {
    {
        std::lock_guard lock(m_lock);
        m_owned = false;
    }
    m_released.notify_one();
}

}  // namespace zelk
