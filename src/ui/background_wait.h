// Runs one wait of the engine (an address assignment, a probe) on a thread of its own while
// the UI thread keeps handling events. For half a second the busy cursor shows; after that a
// progress dialog says what is awaited and for how long at most, with Cancel.
//
// Threads: run() is called on the UI thread and returns when the work is over, when the user
// has cancelled, or when the program's event loops are told to end. The work runs on a
// detached thread and may outlive run(): it must own what it writes (capture shared_ptrs)
// and touch nothing of Qt. Cancel raises the ticket's flag, which the engine tests at least
// every kCancelCheckInterval; run() gives the work kCancelGrace to notice before it returns.
// Nothing polls: the work's end wakes run() by a queued call to its waker, a timer ends the
// grace, and the dialog's text (the seconds left) is refreshed once a second.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "net/cancel_flag.h"

class QWidget;

namespace zelk {

inline constexpr std::chrono::milliseconds kProgressDelay{500};
inline constexpr std::chrono::milliseconds kCancelGrace{250};

// What the UI thread and the waiting thread share.
class WaitTicket {
  public:
    using Clock = std::chrono::steady_clock;
    struct Status {
        int step = 0;                           // the caller's own numbering
        std::optional<Clock::time_point> ends;  // when the step gives up at the latest
        bool committed = false;                 // see commit()
    };

    // Waiting thread.
    const CancelFlag* cancelFlag() const { return &m_cancel; }
    bool cancelled() const { return m_cancel.cancelled(); }
    // Marks the point after which the work has had an effect (a request sent). False, and
    // the work must stop there, when Cancel came first; so the UI knows exactly whether the
    // effect happened.
    bool commit();
    void setStep(int step, std::optional<Clock::time_point> ends);
    // Sleeps, ending early when Cancel is pressed; false when it was.
    bool pause(std::chrono::milliseconds duration) const;

    Status status() const;
    bool done() const { return m_done.load(std::memory_order_acquire); }

  private:
    friend class BackgroundWait;
    // UI thread: raises the flag; returns whether the work had committed.
    bool cancel();
    // Waiting thread, once the work has returned: done, and run() woken if it still waits.
    void markDone();
    // UI thread: the object whose workEnded() markDone calls (queued), or null once run()
    // no longer waits.
    void setWaker(QObject* waker);

    mutable std::mutex m_lock;
    QObject* m_waker = nullptr;  // guarded by m_lock
    CancelFlag m_cancel;
    Status m_status;
    std::atomic<bool> m_done{false};
};

struct WaitEnd {
    enum class Kind { Finished, Cancelled, Abandoned };
    Kind kind = Kind::Finished;
    bool committed = false;  // the work had passed commit() when it ended or was left
    bool finished = false;   // the work itself has returned (its results may be read)
};

// Quits run()'s event loop; reached from the waiting thread by a queued call by name, so no
// functor made there is read on the UI thread.
class WaitWaker : public QObject {
    Q_OBJECT

  public:
    explicit WaitWaker(std::function<void()> wake) : m_wake(std::move(wake)) {}
    Q_INVOKABLE void workEnded() { m_wake(); }

  private:
    std::function<void()> m_wake;
};

class BackgroundWait {
    Q_DECLARE_TR_FUNCTIONS(zelk::BackgroundWait)

  public:
    // describe: the progress dialog's text for a status (what is awaited, where); asked again
    // only when the status's step changes.
    static WaitEnd run(QWidget* owner, std::function<QString(const WaitTicket::Status&)> describe,
                       std::function<void(WaitTicket&)> work);

    // How many waits' threads are still running (tests and orderly shutdowns).
    static int runningThreads();
};

}  // namespace zelk
