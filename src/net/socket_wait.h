// One bounded wait for a socket to become readable or writable, shared by the discovery
// pass, the address assignment and the probe.
#pragma once

#include <chrono>

#include "net/cancel_flag.h"

namespace zelk {

enum class WaitResult {
    Ready,      // the socket is readable (or writable), or has an error to report
    TimedOut,   // the whole timeout passed
    NotReady,   // the wait returned without the socket being ready
    Cancelled,  // the given cancel flag was raised before the socket was ready
    Failed,     // the wait itself failed; errno tells why
};

struct WaitOutcome {
    WaitResult result;
    int pollResult;  // what the last poll returned: -1 on failure, else the ready count
};

// Waits up to timeout, counted from the call. A wait interrupted by a signal goes on for
// the time that is left, as the socket library of the original platform never returned
// early for that reason. A socket that is not open counts as a failed wait. With a cancel
// flag the wait polls in slices of kCancelCheckInterval and ends soon after it is raised.
WaitOutcome waitForSocket(int fd, short events, std::chrono::milliseconds timeout,
                          const CancelFlag* cancel = nullptr);

}  // namespace zelk
