// The Qt side of the engine's UiBridge (net/ui_bridge.h).
//
// Threads: postMessage from any thread queues the message to the main window (a window
// that no longer exists gets nothing). showErrorBox and runAdapterDialog, called from the
// worker, run the box or dialog on the UI thread and block the caller until it is closed;
// called on the UI thread they run directly. The caller must not hold a lock that the UI
// thread may be waiting for (g_deviceLock). exitProcess ends the process through
// AfxEndProcess.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string_view>

#include "net/ui_bridge.h"

namespace zelk {

class CWnd;

class QtUiBridge : public UiBridge {
  public:
    // The window the engine's messages go to (g_mainDialog); set before the worker starts.
    void setMainWindow(CWnd* window) { m_mainWindow.store(window); }
    // Runs the Choose Adapter dialog modally (set by the application before the worker
    // starts); without one, runAdapterDialog does nothing.
    void setAdapterDialogRunner(std::function<void()> runner);

    void postMessage(unsigned message) override;
    void showErrorBox(std::string_view text, std::string_view caption) override;
    void runAdapterDialog() override;
    [[noreturn]] void exitProcess(int code) override;

  private:
    std::atomic<CWnd*> m_mainWindow{nullptr};
    std::mutex m_runnerLock;
    std::function<void()> m_adapterDialogRunner;
};

// Runs fn on the UI thread and waits for it; directly when called there. Without a
// QApplication, runs nothing and returns false.
bool runOnUiThread(const std::function<void()>& fn);

}  // namespace zelk
