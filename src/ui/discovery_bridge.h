// The engine's way to the windows (net/ui_bridge.h) in this program.
//
// UpdateDiscovery and FinishedDiscovery become queued calls to the main window:
// UpdateDiscovery at most one queued at a time and at most one per kUpdateDiscoverySpacing,
// however often the pass posts it. At
// FinishedDiscovery the worker has just released g_deviceLock at the end of its pass, so
// the bridge takes a snapshot of the device list there, on the worker thread, and hands it
// over: the records themselves, shared and no longer written (the next pass changes a copy
// of its own), so the window holds one copy of a pass's devices. The UI thread never takes
// the lock for its rows. Only the newest result is kept: a window that is behind rebuilds
// once, from the latest pass (an adapter change's failure of a pass it skips comes with it).
//
// Threads: postMessage from the worker (or, in tests, any thread not holding the lock while
// a pass runs). showErrorBox and runAdapterDialog run the box or dialog on the UI thread and
// block the calling thread until it is closed; the caller must not hold g_deviceLock.
// exitProcess ends the process (endProcess).
#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "net/discovery_pass.h"
#include "net/discovery_worker.h"
#include "net/ui_bridge.h"
#include "protocol/device_record.h"
#include "registry/device_list.h"

namespace zelk {

class DiscoveryBridge;
class MainWindow;

// The bridge's receiver on the UI thread, a child of the window it serves. The worker reaches
// it by a queued call by name, whose event Qt makes and frees itself; everything the call
// then reads is behind the bridge's own atomics and lock, so the thread sanitizer can follow
// each hand-over.
class BridgeReceiver : public QObject {
    Q_OBJECT

  public:
    BridgeReceiver(DiscoveryBridge& bridge, MainWindow& window);
    Q_INVOKABLE void takeUpdate();
    Q_INVOKABLE void takePassResult();

  private:
    DiscoveryBridge& m_bridge;
    MainWindow& m_window;
    std::chrono::steady_clock::time_point m_nextUpdate{};  // the earliest next delivery
};

// The least time between two UpdateDiscovery deliveries: a pass of many replies costs the
// UI thread about ten calls a second, whatever the rate the replies come in.
inline constexpr std::chrono::milliseconds kUpdateDiscoverySpacing{100};

// The devices of one pass, as they were when it ended, and what the worker handed over.
struct PassResult {
    DeviceSnapshot devices;
    std::uint64_t clears = 0;  // deviceListClears() when the snapshot was taken
    DiscoveryPassStats stats;  // what the pass received
    std::optional<AdapterChangeFailure> adapterChangeFailure;
    std::optional<ReplyPortFailure> replyPortFailure;
};

class DiscoveryBridge : public UiBridge {
  public:
    // UI thread. Set before the worker starts; null stops the deliveries (tests, before a
    // window goes).
    void setWindow(MainWindow* window);

    void postMessage(unsigned message) override;
    void showErrorBox(std::string_view text, std::string_view caption) override;
    void runAdapterDialog() override;
    [[noreturn]] void exitProcess(int code) override;

    // The device list as it is now, taken under g_deviceLock.
    static PassResult shareDeviceList();

  private:
    friend class BridgeReceiver;
    void deliverUpdate(MainWindow& window);
    void deliverPassResult(MainWindow& window);

    std::atomic<MainWindow*> m_window{nullptr};
    std::atomic<BridgeReceiver*> m_receiver{nullptr};
    // Held while a call is queued to m_receiver and while setWindow replaces it.
    std::mutex m_receiverLock;
    std::atomic<bool> m_updateQueued{false};
    std::mutex m_resultLock;
    std::unique_ptr<PassResult> m_result;  // the newest, not yet delivered
};

// The program's bridge; never destroyed, since a worker may still post while the process ends.
DiscoveryBridge& discoveryBridge();

// Runs fn on the UI thread and waits for it; directly when called there. Without an
// application object it runs nothing and returns false.
bool runOnUiThread(const std::function<void()>& fn);

}  // namespace zelk
