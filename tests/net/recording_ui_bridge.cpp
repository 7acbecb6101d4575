/*
 * Plays the user interface for the discovery worker and keeps what the worker did for the test to
 * read. The worker's calls write under m_lock, and the readers return copies taken under the same
 * lock, so a test may look while the worker still runs. Posts, boxes and the exit code also signal
 * m_changed, on which waitForPosts sleeps.
 */
#include "recording_ui_bridge.h"

#include <algorithm>
#include <thread>

#include "net/discovery_pass.h"
#include "net/discovery_worker.h"
#include "net/local_adapters.h"
#include "registry/device_list.h"

namespace zelk::test {

std::optional<int> runWorkerToExit() {
    std::optional<int> code;
    // An exception that leaves a thread's function ends the process, so ProcessExit is caught on
    // the thread that throws it. The join comes before code is read.
    std::thread([&] {
        try {
            discoveryWorkerMain();
        } catch (const ProcessExit& exit) {
            code = exit.code;
        }
    }).join();
    return code;
}

void RecordingUiBridge::answerAdapterDialog(std::optional<std::uint32_t> hostOrder) {
    std::lock_guard lock(m_lock);
    m_adapterAnswer = hostOrder;
}

void RecordingUiBridge::postMessage(unsigned message) {
    {
        std::lock_guard lock(m_lock);
        m_posts.push_back(message);
    }
    m_changed.notify_all();
}

void RecordingUiBridge::showErrorBox(std::string_view text, std::string_view caption) {
    // The real box runs on the UI thread, which may need g_deviceLock meanwhile.
    bool lockFree = false;
    // A second thread has to ask: the caller may hold g_deviceLock itself, and its own try_lock
    // could not show that.
    std::thread([&] {
        if (g_deviceLock.try_lock()) {
            lockFree = true;
            g_deviceLock.unlock();
        }
    }).join();
    {
        std::lock_guard lock(m_lock);
        m_boxes.push_back({std::string(text), std::string(caption), lockFree});
    }
    m_changed.notify_all();
}

void RecordingUiBridge::runAdapterDialog() {
    std::optional<std::uint32_t> answer;
    {
        std::lock_guard lock(m_lock);
        ++m_adapterDialogRuns;
        answer = m_adapterAnswer;
    }
    // Cancel leaves the earlier choice of adapter as it was.
    if (answer) setChosenAdapter(*answer);
}

void RecordingUiBridge::exitProcess(int code) {
    {
        std::lock_guard lock(m_lock);
        m_exitCode = code;
    }
    m_changed.notify_all();
    // The code is stored and m_lock released before the throw.
    throw ProcessExit{code};
}

std::vector<unsigned> RecordingUiBridge::posts() const {
    std::lock_guard lock(m_lock);
    return m_posts;
}

int RecordingUiBridge::postCount(unsigned message) const {
    std::lock_guard lock(m_lock);
    return static_cast<int>(std::count(m_posts.begin(), m_posts.end(), message));
}

std::vector<RecordingUiBridge::Box> RecordingUiBridge::boxes() const {
    std::lock_guard lock(m_lock);
    return m_boxes;
}

int RecordingUiBridge::adapterDialogRuns() const {
    std::lock_guard lock(m_lock);
    return m_adapterDialogRuns;
}

std::optional<int> RecordingUiBridge::exitCode() const {
    std::lock_guard lock(m_lock);
    return m_exitCode;
}

bool RecordingUiBridge::waitForPosts(unsigned message, int count,
                                     std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, timeout, [&] {
        // Posts recorded before the call count too, so a wait that starts late still succeeds.
        return std::count(m_posts.begin(), m_posts.end(), message) >= count;
    });
}

}  // namespace zelk::test
