// Set IP Addresses of 100 Devices in the window, as a user runs it: from Apply until the
// results show, and the time per device of the sending part (each device's request, its
// answer and, for a device that had an address, its follow-up), against 100 simulated
// devices. Baseline in the same run: 100 assignAddress calls back to back on the same socket,
// the engine's own floor. The program's timings throughout (the 2-second settle pause and the
// one verifying search are in the total). Run it inside scripts/netns-run:
//   QT_QPA_PLATFORM=offscreen scripts/netns-run -- build/bench/bench/zelk_bench_bulk_assign
#include <arpa/inet.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "net/address_assignment.h"
#include "net/discovery_worker.h"
#include "net/ui_bridge.h"
#include "protocol/reply_decoder.h"
#include "registry/device_list.h"
#include "support/quiet_bridge.h"
#include "support/simulator_process.h"
#include "ui/address_edit.h"
#include "ui/bulk_assign_dialog.h"
#include "ui/device_actions.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
// Addresses use k + 1 as their last octet, .1 to .100 here, so a count above 255 would carry into
// the octet that holds the run number.
constexpr int kDevices = 100;
constexpr int kRuns = 3;
bool g_verbose = std::getenv("ZELK_BENCH_VERBOSE") != nullptr;

// Copies the shared list while holding its lock, so callers can sort and index the result without
// holding up the discovery worker.
std::vector<zelk::DeviceRecord> listed() {
    std::lock_guard lock(zelk::g_deviceLock);
    return {zelk::g_deviceList.begin(), zelk::g_deviceList.end()};
}

// Takes its own copy to sort, and needs at least one value. With three runs the median is index 1,
// the middle one; an even count would give the upper of the two middle values.
void summary(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-58s min %8.2f  median %8.2f  max %8.2f ms\n", what, ms.front(),
                ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 marks a wrong launch, while 1 means that the setup failed or a device refused
    // its baseline address.
    if (!std::getenv("ZELK_IN_NETNS")) {
        std::fprintf(stderr, "run it inside scripts/netns-run: it starts simulated devices\n");
        return 2;
    }
    // The final 0 keeps a platform the user has already chosen. Qt reads these variables itself,
    // so they are set before QApplication exists.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir home(QDir::tempPath() + "/zelk-bench-bulk-XXXXXX");
    setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_STATE_HOME", home.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    // Each run opens and closes its own windows; by default Qt would ask the application to quit
    // when the last one closes, with runs still to come.
    QApplication::setQuitOnLastWindowClosed(false);

    zelk::test::SimulatorProcess sim;
    if (auto started =
            sim.start({"--devices", std::to_string(kDevices), "--apply-on", "set-address"});
        !started) {
        std::fprintf(stderr, "%s\n", started.message());
        return 1;
    }
    zelk::bench::QuietBridge bridge;
    // Installed before the worker starts, because the wait below depends on this bridge counting
    // the first pass.
    zelk::setUiBridge(&bridge);
    zelk::startDiscoveryWorker();
    while (bridge.passes.load() == 0) std::this_thread::sleep_for(10ms);
    // The count must match exactly: the loops below index the records, and later the result table,
    // up to kDevices - 1.
    if (listed().size() != kDevices) {
        std::fprintf(stderr, "found %zu devices, not %d\n", listed().size(), kDevices);
        return 1;
    }

    std::vector<double> baseline, perDevice, total;
    for (int run = 0; run < kRuns; ++run) {
        // Baseline: the engine alone, every device to 127.8.R.k and back.
        std::vector<zelk::DeviceRecord> devices = listed();
        // Ordering by MAC gives the k-th address to the same device in every run, whatever order
        // the list is in.
        std::sort(devices.begin(), devices.end(),
                  [](const auto& a, const auto& b) { return a.mac < b.mac; });
        const auto engineStarted = Clock::now();
        for (int k = 0; k < kDevices; ++k) {
            const zelk::AddressSettings settings{
                htonl((127u << 24) | (8u << 16) | (static_cast<unsigned>(run) << 8) |
                      static_cast<unsigned>(k + 1)),
                devices[k].mask, devices[k].gateway, devices[k].mac};
            char message[zelk::kMessageBufferSize] = "";
            const int code = zelk::assignAddress(settings, nullptr, message, 1);
            // Reports devices 1, 21, 41, 61 and 81; the time is cumulative since the baseline
            // began, not that device's own.
            if (g_verbose && k % 20 == 0)
                std::fprintf(stderr, "device %d: %d after %.0f ms\n", k + 1, code,
                             std::chrono::duration<double, std::milli>(Clock::now() - engineStarted)
                                 .count());
            if (code != 0) {
                std::fprintf(stderr, "baseline: device %d did not accept\n", k + 1);
                return 1;
            }
        }
        baseline.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - engineStarted).count() /
            kDevices);

        if (g_verbose) std::fprintf(stderr, "run %d: baseline done\n", run);
        // The window: the dialog answered with a first address, Apply, then the results.
        QWidget window;
        window.resize(640, 400);
        window.show();
        zelk::DeviceActions actions(&window);
        // Fresh in each run: a lastResult still at the clock's epoch means that no final result
        // has been seen yet.
        Clock::time_point applied, lastResult, shown;
        QTimer answerer;
        // Polling every 2 ms can note a moment about that much late, which adds some 0.02 ms to
        // the per-device figure.
        answerer.setInterval(2);
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            if (auto* dialog =
                    qobject_cast<zelk::BulkAssignDialog*>(QApplication::activeModalWidget());
                dialog && dialog->isVisible()) {
                dialog->firstAddressEdit()->setText(QStringLiteral("127.9.%1.1/16").arg(run));
                // Taken after the text is filled in but before the click, so whatever Apply does
                // inside the click is counted.
                applied = Clock::now();
                dialog->applyButton()->click();
                return;
            }
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != "bulkProgress" || !w->isVisible()) continue;
                auto* table = w->findChild<QTableWidget*>();
                QTableWidgetItem* last = table->item(kDevices - 1, 4);
                // The last row leaving both pending texts marks the end of sending. Only the first
                // such tick is kept, so later changes to the row, such as its verification, don't
                // move the time.
                if (lastResult == Clock::time_point{} && last && last->text() != "waiting" &&
                    last->text() != "sending...")
                    lastResult = Clock::now();
                for (QPushButton* b : w->findChildren<QPushButton*>())
                    if (b->text() == "C&lose" && b->isVisible()) {
                        shown = Clock::now();
                        const bool allVerified = table->item(0, 4)->text().startsWith("verified");
                        if (!allVerified) std::fprintf(stderr, "run %d: not verified\n", run);
                        b->click();
                    }
            }
        });
        answerer.start();
        // The answerer must already be running, since its ticks operate the dialogs while this
        // call is in progress. The times it notes are read right afterwards.
        actions.setIpAddresses(listed());
        answerer.stop();
        // Stops at the last row's result, so the settle pause and the verifying search are left
        // out: 300 ms of sending would give 3 ms per device.
        perDevice.push_back(
            std::chrono::duration<double, std::milli>(lastResult - applied).count() / kDevices);
        total.push_back(std::chrono::duration<double, std::milli>(shown - applied).count());
    }
    std::printf("Set IP Addresses of %d simulated devices, %d runs\n", kDevices, kRuns);
    summary("baseline: assignAddress alone, per device", baseline);
    summary("window: sending, per device (Apply to the last result)", perDevice);
    summary("window: Apply to the verified results (2 s pause, 1 search)", total);
    return 0;
}
