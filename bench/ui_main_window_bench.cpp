// The main window with many devices, on the offscreen platform. See ui.cmake.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "net/discovery_worker.h"
#include "net/engine_timings.h"
#include "registry/device_list.h"
#include "support/simulator_process.h"
#include "ui/device_actions.h"
#include "ui/device_list_clearer.h"
#include "ui/discovery_bridge.h"
#include "ui/main_window.h"
#include "ui/program.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double millisecondsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The longest time between two runs of a zero timer: how long the UI thread went without
// handling events.
class StallProbe {
  public:
    StallProbe() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            if (m_running) m_longest = std::max(m_longest, millisecondsBetween(m_last, now));
            m_last = now;
            m_running = true;
        });
    }
    void start() {
        m_longest = 0;
        m_running = false;
        m_timer.start(0);
    }
    double stop() {
        m_timer.stop();
        return m_longest;
    }

  private:
    QTimer m_timer;
    Clock::time_point m_last;
    double m_longest = 0;
    bool m_running = false;
};

// Stands for the user's next click: an event posted when the pass ends, behind everything
// the pass posted, handled once the window takes input again.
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

// The program's bridge, noting when each pass ended (the worker posts FinishedDiscovery
// right after it releases the lock) and posting the input probe behind it.
class TimedBridge : public zelk::DiscoveryBridge {
  public:
    void postMessage(unsigned message) override {
        if (message == zelk::UpdateDiscovery) updates.fetch_add(1);
        if (message == zelk::FinishedDiscovery) passEnd = Clock::now();
        DiscoveryBridge::postMessage(message);
        if (message == zelk::FinishedDiscovery && probe)
            QCoreApplication::postEvent(probe, new QEvent(QEvent::User));
    }
    std::atomic<int> updates{0};
    Clock::time_point passEnd;
    InputProbe* probe = nullptr;
};

int measurePasses() {
    if (!std::getenv("ZELK_IN_NETNS")) {
        std::printf("passes: skipped (run inside scripts/netns-run for the simulator)\n");
        return 0;
    }
    int failures = 0;
    auto* window = new zelk::MainWindow;  // as the program's, never deleted
    zelk::connectDeviceActions(window, new zelk::DeviceActions(window, window));
    window->show();
    auto* bridge = new TimedBridge;
    bridge->setWindow(window);
    zelk::setUiBridge(bridge);
    StallProbe stalls;

    {
        // Seven replies 900 ms apart: one pass of about 6.4 s.
        zelk::test::SimulatorProcess sim;
        if (const auto started = sim.start({"--devices", "7", "--spacing-ms", "900"}); !started) {
            std::fprintf(stderr, "6-second pass: %s\n", started.message());
            return 1;
        }
        InputProbe probe;
        bridge->probe = &probe;
        stalls.start();
        const auto start = Clock::now();
        zelk::startDiscoveryWorker();
        probe.loop.exec();
        const double longest = stalls.stop();
        std::printf(
            "6-second pass: %.1f s, %d rows, %ld rebuild(s); longest UI-thread stall "
            "%.1f ms (target 100 ms)\n",
            millisecondsBetween(start, bridge->passEnd) / 1000, window->model().rowCount(),
            window->rebuildCount(), longest);
        if (longest >= 100 || window->rebuildCount() != 1) ++failures;
    }
    {
        constexpr int kDevices = 50000;
        zelk::test::SimulatorProcess sim;
        if (const auto started =
                sim.start({"--devices", std::to_string(kDevices), "--burst-ms", "2000", "--web",
                           "refuse"},  // no web listener per device
                          120s);
            !started) {
            std::fprintf(stderr, "50,000-device pass: %s\n", started.message());
            return 1;
        }
        InputProbe probe;
        bridge->probe = &probe;
        const long rebuildsBefore = window->rebuildCount();
        const int updatesBefore = bridge->updates.load();
        const long handledBefore = window->updatesHandled();
        stalls.start();
        window->refresh();  // the second pass, against these devices
        probe.loop.exec();
        const double longest = stalls.stop();
        const double input = millisecondsBetween(bridge->passEnd, probe.handledAt);
        const long rebuilds = window->rebuildCount() - rebuildsBefore;
        std::printf(
            "50,000-device pass: %d devices stored, %d rows shown, %d UpdateDiscovery "
            "posted, %ld handled, %ld rebuild(s)\n",
            zelk::getDeviceCount(), window->model().rowCount(),
            bridge->updates.load() - updatesBefore, window->updatesHandled() - handledBefore,
            rebuilds);
        std::printf(
            "50,000-device pass: input handled %.1f ms after the pass ended (target "
            "200 ms); longest UI-thread stall during it %.1f ms\n",
            input, longest);
        if (window->model().rowCount() != kDevices || input > 200 || rebuilds != 1) ++failures;
    }
    bridge->probe = nullptr;
    zelk::stopDiscoveryWorker();
    zelk::waitForDiscoveryWorkerEnd(10s);
    bridge->setWindow(nullptr);
    return failures;
}

std::shared_ptr<const std::vector<zelk::DeviceRecord>> makeDevices(int count) {
    auto devices = std::make_shared<std::vector<zelk::DeviceRecord>>();
    devices->reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        zelk::DeviceRecord record{};
        std::copy(zelk::kMagic.begin(), zelk::kMagic.end(), record.magic.begin());
        record.messageType = 2;
        record.mac = {0x02,           0x5A, 0x00, std::uint8_t(i >> 16), std::uint8_t(i >> 8),
                      std::uint8_t(i)};
        record.modelCode = static_cast<std::uint8_t>(1 + i % 16);
        record.ip = htonl(0x7F000000u + static_cast<std::uint32_t>(i) * 7919u % 16777216u);
        std::snprintf(record.name, sizeof record.name, "Device %d", (i * 31) % count);
        devices->push_back(record);
    }
    return devices;
}

// A window as the program has it, its device actions included, with a device selected.
struct BenchWindow {
    explicit BenchWindow(int devices) {
        zelk::connectDeviceActions(&window, new zelk::DeviceActions(&window, &window));
        window.resize(900, 600);
        window.show();
        result.devices = makeDevices(devices);
        window.showPassResult(result);
        QCoreApplication::processEvents();
    }
    zelk::MainWindow window;
    zelk::PassResult result;
};

void BM_RebuildRows(benchmark::State& state) {
    BenchWindow bench(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        bench.window.showPassResult(bench.result);
        if (state.range(1)) bench.window.deviceView()->viewport()->repaint();
    }
    state.counters["rows"] = bench.window.model().rowCount();
}
BENCHMARK(BM_RebuildRows)
    ->ArgNames({"rows", "paint"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);

void BM_SortByHeading(benchmark::State& state) {
    BenchWindow bench(static_cast<int>(state.range(0)));
    int column = 0;
    for (auto _ : state) {
        column = (column + 1) % 4;
        bench.window.sortByColumn(column);  // what a click on the heading does
        bench.window.deviceView()->viewport()->repaint();
    }
}
BENCHMARK(BM_SortByHeading)->Arg(50000)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir config(QDir::tempPath() + "/zelk-ui-bench-XXXXXX");
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    zelk::setProgramNames();

    const int passFailures = measurePasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return passFailures == 0 ? 0 : 1;
}
