#include "net/cancel_flag.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace zelk {
namespace {

// The futex calls on the flag's word (the atomic holds a plain 32-bit integer).
void* wordOf(const std::atomic<std::uint32_t>& flag) {
    return const_cast<std::atomic<std::uint32_t>*>(&flag);
}

}  // namespace

void CancelFlag::cancel() {
    const int saved = errno;  // a signal handler must leave errno as it was
    m_cancelled.store(1, std::memory_order_relaxed);
    syscall(SYS_futex, wordOf(m_cancelled), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    errno = saved;
}

bool CancelFlag::sleepFor(std::chrono::steady_clock::duration duration) const {
    using namespace std::chrono;
    const auto end = steady_clock::now() + duration;
    for (;;) {
        if (cancelled()) return false;
        const auto left = end - steady_clock::now();
        if (left <= steady_clock::duration::zero()) return true;
        const auto whole = duration_cast<seconds>(left);
        const timespec timeout{static_cast<time_t>(whole.count()),
                               static_cast<long>(duration_cast<nanoseconds>(left - whole).count())};
        // Returns at the wake, at the timeout, or at once when the word is no longer 0.
        syscall(SYS_futex, wordOf(m_cancelled), FUTEX_WAIT_PRIVATE, 0u, &timeout, nullptr, 0);
    }
}

}  // namespace zelk
