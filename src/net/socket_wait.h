// One bounded wait for a socket to become readable or writable, shared by the discovery
// pass, the address assignment and the probe.
#pragma once

#include <chrono>

namespace zelk {

enum class WaitResult {
    Ready,     // the socket is readable (or writable), or has an error to report
    TimedOut,  // the whole timeout passed
    NotReady,  // the wait returned without the socket being ready
    Failed,    // the wait itself failed; errno tells why
};

struct WaitOutcome {
    WaitResult result;
    int pollResult;  // what the last poll returned: -1 on failure, else the ready count
};

// Waits up to timeout, counted from the call. A wait interrupted by a signal goes on for
// the time that is left, as the socket library of the original platform never returned
// early for that reason. A socket that is not open counts as a failed wait.
WaitOutcome waitForSocket(int fd, short events, std::chrono::milliseconds timeout);

}  // namespace zelk
