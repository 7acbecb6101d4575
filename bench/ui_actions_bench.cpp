// How long the UI thread goes without handling events while DeviceActions waits: during an
// unanswered address assignment (the full 10-second reply wait) and during a probe of a
// device that serves no page (its listener never completes a connection). Target: every
// stall under 100 ms. See ui_actions.cmake for how to run it.
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/discovery_worker.h"
#include "net/engine_timings.h"
#include "net/ui_bridge.h"
#include "registry/device_list.h"
#include "support/quiet_bridge.h"
#include "support/simulator_process.h"
#include "ui/device_actions.h"
#include "ui/set_address_dialog.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The gaps between two runs of a zero timer: each is a time the UI thread spent elsewhere.
class StallMeter {
  public:
    StallMeter() {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            m_gaps.push_back(now - m_last);
            m_last = now;
        });
    }
    void start() {
        m_gaps.clear();
        m_started = m_last = Clock::now();
        m_timer.start();
    }
    void stop() {
        m_timer.stop();
        m_stopped = Clock::now();
    }
    void report(const char* what) const {
        std::vector<Clock::duration> gaps = m_gaps;
        std::sort(gaps.begin(), gaps.end());
        auto ms = [](Clock::duration d) {
            return std::chrono::duration<double, std::milli>(d).count();
        };
        const double longest = gaps.empty() ? 0 : ms(gaps.back());
        const double p999 = gaps.empty() ? 0 : ms(gaps[gaps.size() * 999 / 1000]);
        std::printf(
            "%-48s %6.1f s waited, %8zu events, longest stall %6.1f ms, 99.9%% under %5.2f ms  "
            "[%s]\n",
            what, std::chrono::duration<double>(m_stopped - m_started).count(), gaps.size(),
            longest, p999, longest < 100 ? "target met" : "TARGET MISSED");
    }

  private:
    QTimer m_timer;
    Clock::time_point m_started, m_last, m_stopped;
    std::vector<Clock::duration> m_gaps;
};

// Clicks OK in each message box once it has been painted, with no timer of its own: a timer
// would wake the window as often as it ticks, which the user's window does not do.
class BoxAnswerer : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            if (auto* box = qobject_cast<QMessageBox*>(watched);
                box && !box->property("answered").toBool()) {
                box->setProperty("answered", true);
                QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
            }
        return false;
    }
};

zelk::DeviceRecord storedDevice(std::uint8_t macLast) {
    std::lock_guard lock(zelk::g_deviceLock);
    for (const auto& record : zelk::g_deviceList)
        if (record.mac[5] == macLast) return record;
    std::fprintf(stderr, "device %d was not found\n", macLast);
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("ZELK_IN_NETNS")) {
        std::fprintf(stderr, "run it inside scripts/netns-run: it starts simulated devices\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir config(QDir::tempPath() + "/zelk-bench-config-XXXXXX");
    // The settings, the device book and the window state all go to this run's own folder,
    // never the user's: the passes would leave tens of thousands of devices in the book.
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        setenv(folder, config.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setOrganizationName("Zelk");
    QCoreApplication::setApplicationName("zelk-bench-ui-actions");

    zelk::test::SimulatorProcess sim;
    const nlohmann::json devices = {{"devices",
                                     {{{"mac", "02:5A:00:00:00:01"},
                                       {"ip", "127.1.0.1"},
                                       {"mask", "255.0.0.0"},
                                       {"gateway", "127.0.0.1"},
                                       {"name", "silent"},
                                       {"set_address", "silent"}},
                                      {{"mac", "02:5A:00:00:00:02"},
                                       {"ip", "127.1.0.2"},
                                       {"mask", "255.0.0.0"},
                                       {"gateway", "127.0.0.1"},
                                       {"name", "no page"},
                                       {"web", "never-answer"}},
                                      {{"mac", "02:5A:00:00:00:03"},
                                       {"ip", "127.1.0.3"},
                                       {"mask", "255.0.0.0"},
                                       {"gateway", "127.0.0.1"},
                                       {"name", "refusing"},
                                       {"web", "refuse"}}}}};
    if (auto started = sim.startWithConfig(devices); !started) {
        std::fprintf(stderr, "%s\n", started.message());
        return 1;
    }
    // The program's waits, but for the probe's deadline: 10 s instead of 120 s, which only
    // makes the run shorter (nothing in a stall depends on how long the probe goes on).
    // --probe-seconds N --probe-runs R: the refusing device's probe at N s (the processor
    // time per 60 s is then measured over that long), R times.
    // --probe-spacing-ms M: the pause between the probe's attempts (the program's is 300 ms);
    // a diagnosis only, to tell the attempts' share of the processor time from the dialog's.
    // --probe-only: no stall measurement (a zero timer keeps a core busy for 20 s, which
    // drowns a profile of the probe); the cancelled waits still show the dialog once before
    // the processor time is measured, as the window has shown text before a user's probe.
    int probeSeconds = 10, probeRuns = 3;
    bool probeOnly = false;
    std::optional<std::chrono::milliseconds> probeSpacing;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--probe-only") probeOnly = true;
        if (i + 1 == argc) break;
        if (flag == "--probe-seconds") probeSeconds = std::atoi(argv[i + 1]);
        if (flag == "--probe-runs") probeRuns = std::atoi(argv[i + 1]);
        if (flag == "--probe-spacing-ms")
            probeSpacing = std::chrono::milliseconds(std::atoi(argv[i + 1]));
    }
    zelk::EngineTimings timings;
    timings.probeDeadline = std::chrono::seconds(probeSeconds);
    if (probeSpacing) timings.probeSpacing = *probeSpacing;
    zelk::setEngineTimings(timings);

    zelk::bench::QuietBridge bridge;
    zelk::setUiBridge(&bridge);
    zelk::startDiscoveryWorker();
    while (bridge.passes.load() == 0) std::this_thread::sleep_for(10ms);

    QWidget window;
    window.resize(640, 400);
    window.show();
    zelk::DeviceActions actions(&window);
    StallMeter meter;
    // Answers the dialog with OK (starting the meter) and the closing box (stopping it).
    QTimer answerer;
    answerer.setInterval(5);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->property("answered").toBool()) return;
        modal->setProperty("answered", true);
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            meter.stop();
            box->button(QMessageBox::Ok)->click();
        } else if (auto* dialog = qobject_cast<zelk::SetAddressDialog*>(modal)) {
            meter.start();
            dialog->okButton()->click();
        }
    });
    answerer.start();

    if (!probeOnly) {
        actions.setIpAddress(storedDevice(1));
        meter.report("unanswered assignment (10 s reply wait)");
        meter.start();
        actions.configure(storedDevice(2));
        meter.report("probe of a device that serves no page (10 s)");
    }

    {
        // How long Cancel takes to end each wait: from the press, 1 s into the wait, to the
        // action's return (target: 300 ms). The unanswered assignment's box is answered too.
        auto cancelLatency = [&](const char* what, auto action) {
            Clock::time_point pressed{};
            QTimer press;
            press.setSingleShot(true);
            QObject::connect(&press, &QTimer::timeout, [&] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* progress = qobject_cast<QProgressDialog*>(widget);
                        progress && progress->isVisible()) {
                        pressed = Clock::now();
                        for (QPushButton* button : progress->findChildren<QPushButton*>())
                            button->click();  // its only button: Cancel
                    }
            });
            press.start(1000);
            action();
            const auto returned = Clock::now();
            if (pressed == Clock::time_point{}) {
                std::printf("%-48s no progress dialog to cancel\n", what);
                return;
            }
            // The box about settings sent but unconfirmed comes before the return: not counted.
            const double ms = std::chrono::duration<double, std::milli>(returned - pressed).count();
            std::printf("%-48s Cancel to return %6.1f ms  [%s]\n", what, ms,
                        ms < 300 ? "target met" : "TARGET MISSED");
        };
        cancelLatency("cancelled probe of a device with no page",
                      [&] { actions.configure(storedDevice(2)); });
        cancelLatency("cancelled unanswered assignment (incl. its box)",
                      [&] { actions.setIpAddress(storedDevice(1)); });
    }

    // The processor time a probe's wait costs the whole process (the UI thread, the wait's
    // thread), for a device that refuses port 80 until the 10 s deadline, beside the same
    // window idle for as long, in the same run; both per 60 s. The box at the end is
    // answered once it is painted, so nothing but the program itself wakes the window.
    answerer.stop();
    BoxAnswerer boxAnswerer;
    app.installEventFilter(&boxAnswerer);
    const auto cpuSeconds = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    // The UI thread's own share; the rest is the wait's thread, the worker and Qt's helpers.
    const auto uiCpuSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
    const auto secondsSince = [](Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (int run = 1; run <= probeRuns; ++run) {
        double cpu = cpuSeconds();
        const double uiCpu = uiCpuSeconds();
        auto start = Clock::now();
        actions.configure(storedDevice(3));
        const double probeCpu = cpuSeconds() - cpu, probeWall = secondsSince(start);
        const double probeUiCpu = uiCpuSeconds() - uiCpu;
        QEventLoop idle;
        QTimer::singleShot(static_cast<int>(probeWall * 1000), &idle, &QEventLoop::quit);
        cpu = cpuSeconds();
        start = Clock::now();
        idle.exec();
        const double idleCpu = cpuSeconds() - cpu, idleWall = secondsSince(start);
        std::printf(
            "probe of a device refusing port 80, run %d: %.1f s, processor time %.1f ms per 60 s "
            "[%s] (UI thread %.1f, other threads %.1f); the window idle %.1f ms per 60 s\n",
            run, probeWall, probeCpu / probeWall * 60e3,
            probeCpu / probeWall * 60 < 0.1 ? "target met" : "TARGET MISSED",
            probeUiCpu / probeWall * 60e3, (probeCpu - probeUiCpu) / probeWall * 60e3,
            idleCpu / idleWall * 60e3);
    }

    // The worker and the engine's objects are left as they are, as the program leaves them.
    std::fflush(stdout);
    std::_Exit(0);
}
