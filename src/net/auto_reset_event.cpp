/*
 * The flag, not the notification, carries the signal, so a set() that comes before wait() still
 * counts.
 */
#include "net/auto_reset_event.h"

namespace zelk {

void AutoResetEvent::set() {
    {
        std::lock_guard lock(m_lock);
        m_signalled = true;
    }
    m_changed.notify_one();
}

void AutoResetEvent::reset() {
    std::lock_guard lock(m_lock);
    m_signalled = false;
}

void AutoResetEvent::wait() {
    std::unique_lock lock(m_lock);
    // The predicate sends spurious wakes back to waiting.
    m_changed.wait(lock, [this] { return m_signalled; });
    m_signalled = false;
}

}  // namespace zelk
