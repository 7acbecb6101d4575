/*
 * Passes shared references to one detached thread that drops them, so the caller pays for a push
 * and not for a destructor. The thread takes the whole queue in one swap.
 */
#include "ui/background_release.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zelk {
namespace {

struct ReleaseQueue {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::shared_ptr<const void>> held;
};

// Never destroyed, and its thread never ends: a release may come while the process ends.
ReleaseQueue& releaseQueue() {
    // Initialization of a local static is thread-safe, so callers racing here still start one
    // thread.
    static ReleaseQueue* queue = [] {
        auto* made = new ReleaseQueue;
        std::thread([made] {
            std::unique_lock lock(made->lock);
            for (;;) {
                made->wake.wait(lock, [made] { return !made->held.empty(); });
                std::deque<std::shared_ptr<const void>> releasing;
                releasing.swap(made->held);
                lock.unlock();
                // Destructors run with the lock free; otherwise callers would wait for them.
                releasing.clear();
                lock.lock();
            }
        }).detach();
        return made;
    }();
    return *queue;
}

}  // namespace

void releaseInBackground(std::shared_ptr<const void> held) {
    if (!held) return;
    ReleaseQueue& queue = releaseQueue();
    {
        std::lock_guard lock(queue.lock);
        queue.held.push_back(std::move(held));
    }
    queue.wake.notify_one();
}

}  // namespace zelk
