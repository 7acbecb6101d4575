// SIGINT and SIGTERM during a long command (provision): while a guard lives they raise its
// cancel flag instead of ending the process, so that the command can stop at once and still
// report which rows were done and which were not, then exit with 128 + the signal's number
// (130, 143) as a shell expects.
//
// Threads: one guard at a time, made and destroyed on the command's thread; the flag is
// raised from the signal handler (a lock-free atomic store).
#pragma once

#include <csignal>

#include "net/cancel_flag.h"

namespace zelk::cli {

class InterruptGuard {
  public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    const CancelFlag* flag() const { return &m_flag; }
    bool interrupted() const { return m_flag.cancelled(); }
    // The signal that came (0: none), and the exit code it asks for.
    int signal() const;
    int exitCode() const { return 128 + signal(); }

  private:
    CancelFlag m_flag;
};

// While it lives, a write to a closed pipe fails (EPIPE, and the stream reports it) instead
// of ending the process: a report written row by row into "| head" must not end a run
// halfway through its devices. Made and destroyed on the command's thread.
class BrokenPipeGuard {
  public:
    BrokenPipeGuard();
    ~BrokenPipeGuard();
    BrokenPipeGuard(const BrokenPipeGuard&) = delete;
    BrokenPipeGuard& operator=(const BrokenPipeGuard&) = delete;

  private:
    struct sigaction m_saved {};
};

}  // namespace zelk::cli
