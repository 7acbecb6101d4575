// The main window with 10,000 devices, on the offscreen platform. See ui.cmake.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "net/discovery_worker.h"
#include "net/ui_bridge.h"
#include "registry/device_list.h"
#include "support/simulator_process.h"
#include "ui/discovery_bridge.h"
#include "ui/main_dlg.h"
#include "ui/res/ui_resources.h"
#include "ui/setup_app.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
constexpr int kDevices = 10000;

double millisecondsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Stands for the user's next click: an event posted when the pass ends, behind every
// message of the pass, handled once the window takes input again.
class InputProbe : public QObject {
  public:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        handledAt = Clock::now();
        loop.quit();
        return true;
    }
    Clock::time_point handledAt;
    QEventLoop loop;
};

// The program's bridge, noting when the pass has ended (the worker posts FinishedDiscovery
// right after it releases the lock).
class TimedBridge : public zelk::DiscoveryBridge {
  public:
    explicit TimedBridge(InputProbe& probe) : m_probe(probe) {}
    void postMessage(unsigned message) override {
        if (message == zelk::UpdateDiscovery) m_updates.fetch_add(1);
        if (message == zelk::FinishedDiscovery && !m_finished.exchange(true))
            passEnd = Clock::now();
        DiscoveryBridge::postMessage(message);
        if (message == zelk::FinishedDiscovery)
            QCoreApplication::postEvent(&m_probe, new QEvent(QEvent::User));
    }
    std::atomic<int> m_updates{0};
    std::atomic<bool> m_finished{false};
    Clock::time_point passEnd;

  private:
    InputProbe& m_probe;
};

int measurePass() {
    if (!std::getenv("ZELK_IN_NETNS")) {
        std::printf("pass: skipped (run inside scripts/netns-run for the simulator)\n");
        return 0;
    }
    zelk::test::SimulatorProcess sim;
    if (!sim.start({"--devices", std::to_string(kDevices), "--burst-ms", "100"}, 60s)) {
        std::fprintf(stderr, "pass: the simulator did not start\n");
        return 1;
    }
    auto* window = new zelk::CMainDlg;  // as the program's, never deleted
    window->Create(zelk::IDD_MAIN, nullptr);
    zelk::AfxGetApp()->m_pMainWnd = window;
    InputProbe probe;
    auto* bridge = new TimedBridge(probe);
    bridge->setMainDialog(window);
    zelk::setUiBridge(bridge);
    zelk::startDiscoveryWorker();
    probe.loop.exec();

    const int rows = window->m_listCtrl.GetItemCount();
    const double ms = millisecondsBetween(bridge->passEnd, probe.handledAt);
    std::printf("pass: %d devices stored, %d rows shown, %d UpdateDiscovery posted, %ld rebuilds\n",
                zelk::getDeviceCount(), rows, bridge->m_updates.load(), window->rebuildCount());
    std::printf("pass: input handled %.1f ms after the pass ended (target 2000 ms)\n", ms);
    zelk::stopDiscoveryWorker();
    zelk::waitForDiscoveryWorkerEnd(10s);
    window->DestroyWindow();
    zelk::AfxGetApp()->m_pMainWnd = nullptr;
    zelk::setUiBridge(nullptr);
    return rows == kDevices && ms <= 2000 ? 0 : 1;
}

void fillDeviceList(int count) {
    std::lock_guard lock(zelk::g_deviceLock);
    zelk::g_deviceList.clear();
    for (int i = 0; i < count; ++i) {
        zelk::DeviceRecord record{};
        std::copy(zelk::kMagic.begin(), zelk::kMagic.end(), record.magic.begin());
        record.messageType = 2;
        record.mac = {0x02,           0x5A, 0x00, std::uint8_t(i >> 16), std::uint8_t(i >> 8),
                      std::uint8_t(i)};
        record.modelCode = static_cast<std::uint8_t>(1 + i % 16);
        record.ip = htonl(0x7F010000u + static_cast<std::uint32_t>(i) * 7919u % 65536u);
        std::snprintf(record.name, sizeof record.name, "Device %d", i);
        zelk::g_deviceList.addOrReplace(std::make_unique<zelk::DeviceRecord>(record));
    }
}

void rebuild(benchmark::State& state, bool paint) {
    fillDeviceList(kDevices);
    zelk::CMainDlg window;
    window.Create(zelk::IDD_MAIN, nullptr);
    window.SendMessage(zelk::UpdateDiscovery);  // row 0 selected from here on
    for (auto _ : state) {
        window.SendMessage(zelk::UpdateDiscovery);
        if (paint) window.GetSafeWidget()->repaint();
    }
    state.counters["rows"] = window.m_listCtrl.GetItemCount();
    window.DestroyWindow();
    std::lock_guard lock(zelk::g_deviceLock);
    zelk::g_deviceList.clear();
}

void BM_RebuildDeviceRows(benchmark::State& state) {
    rebuild(state, false);
}
void BM_RebuildDeviceRowsAndPaint(benchmark::State& state) {
    rebuild(state, true);
}
BENCHMARK(BM_RebuildDeviceRows)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_RebuildDeviceRowsAndPaint)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir config(QDir::tempPath() + "/zelk-ui-bench-XXXXXX");
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    static zelk::CSetupApp setupApp;
    setupApp.initApplicationName("zelk-ui-bench");
    zelk::registerUiResources();

    const int passResult = measurePass();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return passResult;
}
