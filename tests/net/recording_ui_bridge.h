// A stand-in for the windows: records every post and box, answers the adapter dialog as
// the test told it, and ends the worker by throwing ProcessExit instead of ending the
// process, so a test can run discoveryWorkerMain on a thread of its own and catch it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/ui_bridge.h"

namespace zelk::test {

struct ProcessExit {
    int code;
};

// Runs the worker's body on a thread of the test's own, where a fatal set-up failure's
// ProcessExit is caught; its exit code, or none when the worker ended normally.
std::optional<int> runWorkerToExit();

class RecordingUiBridge : public UiBridge {
  public:
    struct Box {
        std::string text;
        std::string caption;
        bool deviceLockFree;  // whether another thread could take g_deviceLock meanwhile
    };

    RecordingUiBridge() { setUiBridge(this); }
    ~RecordingUiBridge() override { setUiBridge(nullptr); }

    // The adapter dialog's answer: the host-order address it confirms, or none (Cancel).
    void answerAdapterDialog(std::optional<std::uint32_t> hostOrder);

    void postMessage(unsigned message) override;
    void showErrorBox(std::string_view text, std::string_view caption) override;
    void runAdapterDialog() override;
    [[noreturn]] void exitProcess(int code) override;

    std::vector<unsigned> posts() const;
    int postCount(unsigned message) const;
    std::vector<Box> boxes() const;
    int adapterDialogRuns() const;
    std::optional<int> exitCode() const;
    // Waits until at least count posts of the message have been recorded.
    bool waitForPosts(unsigned message, int count,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<unsigned> m_posts;
    std::vector<Box> m_boxes;
    int m_adapterDialogRuns = 0;
    std::optional<std::uint32_t> m_adapterAnswer;
    std::optional<int> m_exitCode;
};

}  // namespace zelk::test
