/*
 * Polls one socket until it is ready, the deadline passes, the flag is raised or the wait fails.
 * The deadline is fixed once at the start, so interruptions and slices don't lengthen the wait.
 */
#include "net/socket_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "net/socket_api.h"

namespace zelk {

WaitOutcome waitForSocket(int fd, short events, std::chrono::milliseconds timeout,
                          const CancelFlag* cancel) {
    using namespace std::chrono;
    SocketApi& net = socketApi();
    const auto deadline = net.now() + timeout;
    // Must not be negative, as poll takes that to mean no time limit.
    auto left = timeout;
    for (;;) {
        if (isCancelled(cancel)) return {WaitResult::Cancelled, 0};
        const auto slice = cancel ? std::min(left, kCancelCheckInterval) : left;
        pollfd entry{fd, events, 0};
        const int ready = net.pollFds(&entry, 1, static_cast<int>(slice.count()));
        // An empty slice is not yet a timeout: with a 100 ms interval, a 250 ms wait polls for
        // about 100, 100 and 50.
        if ((ready < 0 && errno == EINTR) || (ready == 0 && slice < left)) {
            // Rounded up, so that 0.4 ms left polls for 1 ms instead of ending early as 0.
            left = ceil<milliseconds>(deadline - net.now());
            if (left <= milliseconds::zero()) return {WaitResult::TimedOut, 0};
            continue;
        }
        if (ready < 0) return {WaitResult::Failed, ready};
        if (ready == 0) return {WaitResult::TimedOut, 0};
        if (entry.revents & POLLNVAL) {
            // poll reports a closed descriptor in revents and leaves errno alone, yet callers read
            // errno after Failed.
            errno = EBADF;
            return {WaitResult::Failed, -1};
        }
        // An error or hang-up is reported as ready: the following call fetches it.
        if (entry.revents & (events | POLLERR | POLLHUP)) return {WaitResult::Ready, ready};
        return {WaitResult::NotReady, ready};
    }
}

}  // namespace zelk
