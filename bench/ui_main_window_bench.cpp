// The main window with many devices, on the offscreen platform. See ui.cmake.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/discovery_worker.h"
#include "net/engine_timings.h"
#include "registry/device_list.h"
#include "support/bench_devices.h"
#include "support/bench_window.h"
#include "support/offscreen_program.h"
#include "support/plain_receive.h"
#include "support/reply_watcher.h"
#include "support/simulator_process.h"
#include "ui/device_actions.h"
#include "ui/device_book_keeper.h"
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

// What --trace prints of a pass's steps: page faults so far (the whole process, or the
// calling thread) and the process's mappings.
long faultsOf(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}
// Processor time in ms of a clock: a thread's (pthread_getcpuclockid) or the process's.
double cpuMilliseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}
// The time cores 9 to 11 (the bench's) were busy so far, whoever ran there, in ms.
double busyOfBenchCores() {
    std::FILE* stat = std::fopen("/proc/stat", "r");
    char line[512];
    double busy = 0;
    while (stat && std::fgets(line, sizeof line, stat)) {
        int cpu = -1;
        unsigned long long v[8] = {};
        if (std::sscanf(line, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &v[0], &v[1],
                        &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]) == 9 &&
            cpu >= 9 && cpu <= 11)
            busy += double(v[0] + v[1] + v[2] + v[5] + v[6] + v[7]);
    }
    if (stat) std::fclose(stat);
    return busy * 1000.0 / double(sysconf(_SC_CLK_TCK));
}
// The machine's direct reclaims so far (/proc/vmstat): a page fault that had to free
// memory first, which the whole machine's use of memory decides.
long directReclaims() {
    std::FILE* vmstat = std::fopen("/proc/vmstat", "r");
    char name[128];
    long value = 0, stalls = 0;
    while (vmstat && std::fscanf(vmstat, "%127s %ld", name, &value) == 2)
        if (std::strncmp(name, "allocstall_", 11) == 0) stalls += value;
    if (vmstat) std::fclose(vmstat);
    return stalls;
}
long mappingCount() {
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    long lines = 0;
    for (int c; maps && (c = std::fgetc(maps)) != EOF;) lines += c == '\n';
    if (maps) std::fclose(maps);
    return lines;
}

// The program's bridge, noting when each pass ended (the worker posts FinishedDiscovery
// right after it releases the lock) and posting the input probe behind it.
class TimedBridge : public zelk::DiscoveryBridge {
  public:
    void postMessage(unsigned message) override {
        if (message == zelk::UpdateDiscovery && updates.fetch_add(1) == updatesAtStart)
            firstUpdateRealtime = zelk::bench::realtimeNow();
        if (message == zelk::FinishedDiscovery) {
            passEnd = Clock::now();
            passEndRealtime = zelk::bench::realtimeNow();
            passEndFaults = faultsOf(RUSAGE_SELF);
            passEndUiCpu = cpuMilliseconds(uiClock);
            passEndProcessCpu = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
            passEndCoresBusy = busyOfBenchCores();
            passEndReclaims = directReclaims();
        }
        DiscoveryBridge::postMessage(message);
        if (message == zelk::FinishedDiscovery && probe)
            QCoreApplication::postEvent(probe, new QEvent(QEvent::User));
    }
    std::atomic<int> updates{0};
    Clock::time_point passEnd;
    double passEndRealtime = 0, firstUpdateRealtime = 0;
    long passEndFaults = 0;
    double passEndUiCpu = 0, passEndProcessCpu = 0, passEndCoresBusy = 0;
    long passEndReclaims = 0;
    clockid_t uiClock = CLOCK_THREAD_CPUTIME_ID;  // the UI thread's, set before the passes
    int updatesAtStart = 0;                       // set before a pass starts
    InputProbe* probe = nullptr;
};

// The process's resident memory now, in bytes (VmRSS).
long residentBytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    long kb = 0;
    char line[256];
    while (status && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    if (status) std::fclose(status);
    return kb * 1024;
}

// The first paint of the list's viewport after the pass's rebuild: the moment the user
// sees the rows, on both clocks.
class PaintProbe : public QObject {
  public:
    PaintProbe(zelk::MainWindow& window, long rebuildsBefore)
        : m_window(window), m_rebuildsBefore(rebuildsBefore) {
        window.deviceView()->viewport()->installEventFilter(this);
    }
    ~PaintProbe() override { m_window.deviceView()->viewport()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool result = QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Paint && !painted &&
            m_window.rebuildCount() > m_rebuildsBefore) {
            painted = true;
            paintedAt = Clock::now();
            paintedRealtime = zelk::bench::realtimeNow();
            paintedFaults = faultsOf(RUSAGE_SELF);
            paintedUiFaults = faultsOf(RUSAGE_THREAD);
            paintedUiCpu = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
            paintedProcessCpu = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
            paintedCoresBusy = busyOfBenchCores();
            paintedReclaims = directReclaims();
            loop.quit();
        }
        return result;
    }
    bool painted = false;
    Clock::time_point paintedAt;
    double paintedRealtime = 0;
    long paintedFaults = 0, paintedUiFaults = 0;
    double paintedUiCpu = 0, paintedProcessCpu = 0, paintedCoresBusy = 0;
    long paintedReclaims = 0;
    QEventLoop loop;

  private:
    zelk::MainWindow& m_window;
    long m_rebuildsBefore;
};

struct Spread {
    double min, median, max;
};
Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

// The window's passes against a burst of 50,000 replies (the simulator's 4 threads with
// sendmmsg at --rate), each the first that finds them (the list emptied before, as
// Refresh does): what the window stores, beside what a plain C recv loop and a recvmmsg
// loop keep of the same burst just before it (the rate is one the burst target holds to
// when the recvmmsg loop keeps all); the rebuild from the hand-over to the first paint,
// the tail from the last reply's kernel time to that paint, and the memory the devices
// cost.
int measureBurstPasses(zelk::MainWindow* window, zelk::DeviceActions* actions, TimedBridge* bridge,
                       int rounds, int rate, bool trace) {
    constexpr int kDevices = 50000;
    zelk::test::SimulatorProcess sim;
    if (const auto started = sim.start(
            {"--devices", std::to_string(kDevices), "--burst-ms", "0", "--send-threads", "4",
             "--send-rate", std::to_string(rate), "--web", "refuse"},  // no web listener per device
            120s);
        !started) {
        std::fprintf(stderr, "50,000-device pass: %s\n", started.message());
        return 1;
    }
    zelk::bench::ReplyWatcher watcher;
    if (!watcher.open()) {
        std::perror("a packet socket on lo (needs root in the namespace)");
        return 1;
    }
    int failures = 0;
    std::vector<double> rebuilds, tails, perDevice, inputs;
    int keptAsRecv = 0, mmsgWhole = 0;
    std::printf("50,000-device burst at %.2f M/s, %d passes:\n", rate / 1e6, rounds);
    for (int round = 1; round <= rounds; ++round) {
        const int byMmsg = zelk::bench::plainReceive(zelk::bench::PlainLoop::Mmsg);
        const int byRecv = zelk::bench::plainReceive(zelk::bench::PlainLoop::Recv);
        // Before the pass: the window shows the placeholder and holds no devices, the list
        // is empty (and the clear asks the running worker for a pass).
        window->showSearching();
        actions->setListedDevices(nullptr);
        {
            std::lock_guard lock(zelk::g_deviceLock);
            zelk::g_deviceList.clear();  // the last holder of the last pass's records
        }
        QCoreApplication::processEvents();
        // The device book is recorded on a thread of its own: its memory counts once it holds
        // the pass, however soon the rows are painted.
        window->deviceBook().waitUntilWritten(30s);
        const long before = residentBytes();
        const long mapsBefore = trace ? mappingCount() : 0;
        const long faultsBefore = faultsOf(RUSAGE_SELF), uiFaultsBefore = faultsOf(RUSAGE_THREAD);
        double listedRealtime = 0;
        long listedUiFaults = 0;
        const auto listed = QObject::connect(window, &zelk::MainWindow::devicesListed,
                                             [&listedRealtime, &listedUiFaults] {
                                                 if (listedRealtime != 0) return;
                                                 listedRealtime = zelk::bench::realtimeNow();
                                                 listedUiFaults = faultsOf(RUSAGE_THREAD);
                                             });
        bridge->updatesAtStart = bridge->updates.load();
        const double clearedRealtime = zelk::bench::realtimeNow();
        const long reclaimsBefore = directReclaims();
        watcher.start();  // before the clear, which starts the pass
        zelk::clearDeviceList();
        InputProbe input;
        bridge->probe = &input;
        PaintProbe paint(*window, window->rebuildCount());
        const int updatesBefore = bridge->updates.load();
        const long handledBefore = window->updatesHandled();
        if (round == 1) zelk::startDiscoveryWorker();
        paint.loop.exec();
        QObject::disconnect(listed);
        const long mapsAtPaint = trace ? mappingCount() : 0;
        watcher.stop();
        // The memory once the work the paint does not wait for is done too: the search
        // recorded in the book.
        window->deviceBook().waitUntilWritten(30s);
        QCoreApplication::processEvents();
        const long after = residentBytes();
        // The rows include the devices listed greyed, which answered a pass before but not
        // this one: what the pass kept is the rest.
        const int rows = window->model().rowCount();
        const int greyed = window->marks().notAnsweringCount();
        const int found = rows - greyed;
        const double rebuild = millisecondsBetween(bridge->passEnd, paint.paintedAt);
        const double tail = paint.paintedRealtime - watcher.lastReply();
        const double bytes = double(after - before) / kDevices;
        rebuilds.push_back(rebuild);
        tails.push_back(tail);
        perDevice.push_back(bytes);
        // The rate the window's burst reached, from the simulator's line for it.
        const auto bursts = sim.linesContaining("burst ");
        const auto rateAt = bursts.empty() ? std::string::npos : bursts.back().find("rate=");
        const double reached =
            rateAt == std::string::npos ? 0 : std::atof(bursts.back().c_str() + rateAt + 5);
        keptAsRecv += found >= byRecv;
        mmsgWhole += byMmsg == kDevices;
        std::printf(
            "  pass %d: %d rows (%d found, %d greyed) of %d replies seen on lo, sent at %.2f M/s "
            "(same burst: recv loop "
            "%d, recvmmsg loop %d), %d UpdateDiscovery posted, %ld handled; hand-over to paint "
            "%.1f ms; last reply to paint %.3f s; %.0f bytes per device\n",
            round, rows, found, greyed, watcher.replies(), reached / 1e6, byRecv, byMmsg,
            bridge->updates.load() - updatesBefore, window->updatesHandled() - handledBefore,
            rebuild, tail, bytes);
        if (trace) {
            // Each step from the clear that starts the pass to the paint, in ms on one clock.
            const auto at = [&](double realtime) { return (realtime - clearedRealtime) * 1000; };
            std::printf(
                "    trace: first reply %.1f, first UpdateDiscovery %.1f, last reply %.1f, pass "
                "end %.1f, rows listed %.1f, painted %.1f ms; faults: pass %ld, hand-over %ld "
                "(UI thread %ld before the rows were listed, %ld to the paint); mappings %ld, "
                "%ld at the paint, %ld after\n",
                at(watcher.firstReply()), at(bridge->firstUpdateRealtime), at(watcher.lastReply()),
                at(bridge->passEndRealtime), at(listedRealtime), at(paint.paintedRealtime),
                bridge->passEndFaults - faultsBefore, paint.paintedFaults - bridge->passEndFaults,
                listedUiFaults - uiFaultsBefore, paint.paintedUiFaults - listedUiFaults, mapsBefore,
                mapsAtPaint, mappingCount());
            std::printf(
                "    trace: hand-over %.1f ms wall, UI thread %.1f ms of processor time, the "
                "process %.1f, cores 9-11 busy %.0f (of %.0f); the machine's direct reclaims: "
                "pass %ld, hand-over %ld; the live view: %d new, %d not answering\n",
                rebuild, paint.paintedUiCpu - bridge->passEndUiCpu,
                paint.paintedProcessCpu - bridge->passEndProcessCpu,
                paint.paintedCoresBusy - bridge->passEndCoresBusy, 3 * rebuild,
                bridge->passEndReclaims - reclaimsBefore,
                paint.paintedReclaims - bridge->passEndReclaims, window->marks().newCount(),
                window->marks().notAnsweringCount());
        }
        if (rows != kDevices || found < byRecv) ++failures;
        bridge->probe = nullptr;
    }
    const Spread r = spreadOf(rebuilds), t = spreadOf(tails), b = spreadOf(perDevice);
    std::printf(
        "  min-median-max: hand-over to paint %.1f-%.1f-%.1f ms (target 20), last reply to "
        "paint %.3f-%.3f-%.3f s (target 1.05), memory %.0f-%.0f-%.0f bytes per device (target "
        "700; a record is %zu)\n",
        r.min, r.median, r.max, t.min, t.median, t.max, b.min, b.median, b.max,
        sizeof(zelk::DeviceRecord));
    std::printf(
        "  the window kept at least what the recv loop kept in %d of %d passes; the recvmmsg "
        "loop kept all %d in %d of %d\n",
        keptAsRecv, rounds, kDevices, mmsgWhole, rounds);
    return failures;
}

int measurePasses(int rounds, int rate, bool filterFocused, bool trace) {
    if (!std::getenv("ZELK_IN_NETNS")) {
        std::printf("passes: skipped (run inside scripts/netns-run for the simulator)\n");
        return 0;
    }
    int failures = 0;
    auto* window = new zelk::MainWindow;  // as the program's, never deleted
    auto* actions = new zelk::DeviceActions(window, window);
    zelk::connectDeviceActions(window, actions);
    window->resize(900, 600);
    window->show();
    if (filterFocused) {
        // As after typing a filter: the field keeps the keyboard while the passes run.
        QApplication::setActiveWindow(window);
        window->filterField()->setFocus();
        QCoreApplication::processEvents();
        std::printf("the filter field has the keyboard: %s\n",
                    window->filterField()->hasFocus() ? "yes" : "NO");
    }
    auto* bridge = new TimedBridge;
    pthread_getcpuclockid(pthread_self(), &bridge->uiClock);
    bridge->setWindow(window);
    zelk::setUiBridge(bridge);
    StallProbe stalls;

    failures += measureBurstPasses(window, actions, bridge, rounds, rate, trace);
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
        const long rebuildsBefore = window->rebuildCount();
        const auto start = Clock::now();
        window->refresh();
        probe.loop.exec();
        const double longest = stalls.stop();
        const long rebuilds = window->rebuildCount() - rebuildsBefore;
        std::printf(
            "6-second pass: %.1f s, %d rows, %ld rebuild(s); longest UI-thread stall "
            "%.1f ms (target 100 ms)\n",
            millisecondsBetween(start, bridge->passEnd) / 1000, window->model().rowCount(),
            rebuilds, longest);
        if (longest >= 100 || rebuilds != 1) ++failures;
    }
    bridge->probe = nullptr;
    zelk::stopDiscoveryWorker();
    zelk::waitForDiscoveryWorkerEnd(10s);
    bridge->setWindow(nullptr);
    return failures;
}

std::shared_ptr<const std::vector<zelk::DeviceRecord>> makeDevices(int count) {
    return zelk::bench::benchDevices(count, [count](int i, zelk::DeviceRecord& record) {
        std::snprintf(record.name, sizeof record.name, "Device %d", (i * 31) % count);
    });
}

// A window as the program has it, its device actions included, with a device selected.
struct BenchWindow : zelk::bench::BenchWindow {
    explicit BenchWindow(int devices)
        : zelk::bench::BenchWindow(makeDevices(devices), zelk::bench::WindowActions::AsInProgram) {}
};

// A pass's first rebuild as the program meets it: the window showed "Searching...", the
// devices come in records it has not touched yet (a fresh copy per iteration, made outside
// the timing), and the rows are sorted, shown and (paint=1) painted.
void BM_RebuildRows(benchmark::State& state) {
    BenchWindow bench(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        bench.window.showSearching();
        QCoreApplication::processEvents();
        zelk::PassResult fresh = bench.result;
        fresh.devices =
            std::make_shared<const std::vector<zelk::DeviceRecord>>(*bench.result.devices);
        state.ResumeTiming();
        bench.window.showPassResult(fresh);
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
    const zelk::bench::OffscreenProgram program(argc, argv, "zelk-ui-bench");

    // --passes N, --rate R (replies a second): the burst passes; the rest goes to Google
    // Benchmark.
    int rounds = 5, rate = 600000;
    bool filterFocused = false;  // --filter-focused: the filter field has the keyboard
    bool trace = false;          // --trace: each pass's steps and page faults
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--filter-focused") filterFocused = true;
        if (std::string(argv[i]) == "--trace") trace = true;
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--passes") rounds = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "--rate") rate = std::atoi(argv[i + 1]);
    }
    const int passFailures = measurePasses(rounds, rate, filterFocused, trace);
    zelk::bench::runGoogleBenchmarks(argc, argv);
    return passFailures == 0 ? 0 : 1;
}
