// The main window's work on many devices, on the offscreen platform (see ui.cmake):
//   - one keystroke in the filter field over 10,000 rows, handled and painted (target:
//     30 ms), as the mean and as the slowest keystroke of typing and erasing "kestrel 16";
//   - Save list of 10,000 rows as CSV and as JSON, written whole into place (100 ms).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "support/bench_devices.h"
#include "support/bench_window.h"
#include "support/offscreen_program.h"
#include "ui/device_book_keeper.h"
#include "ui/device_list_file.h"
#include "ui/discovery_bridge.h"
#include "ui/main_window.h"
#include "ui/program.h"

namespace {

constexpr int kRows = 10000;

std::shared_ptr<const std::vector<zelk::DeviceRecord>> makeDevices(int count) {
    return zelk::bench::benchDevices(count, [](int i, zelk::DeviceRecord& record) {
        std::snprintf(record.name, sizeof record.name, "Device \"%d\", hall %d", i, i % 40);
        record.mask = htonl(0xFF000000u);
    });
}

struct BenchWindow : zelk::bench::BenchWindow {
    explicit BenchWindow(int rows = kRows) : zelk::bench::BenchWindow(makeDevices(rows)) {}
};

// The first keystroke after a pass, handled and painted: a new pass's rows before each,
// outside the timing, and the events the window then handles before the user can type (the
// rows' keys are made then). labels=1: every device has a label in the device book.
void BM_FilterFirstKeystroke(benchmark::State& state) {
    BenchWindow bench(static_cast<int>(state.range(0)));
    if (state.range(1))
        bench.window.deviceBook().change([devices = bench.result.devices](zelk::DeviceBook& book) {
            for (const zelk::DeviceRecord& device : *devices)
                book.setLabel(device.mac, "Rack " + std::to_string(device.mac[5]) + ", hall B");
        });
    QLineEdit* field = bench.window.filterField();
    field->setFocus();
    for (auto _ : state) {
        state.PauseTiming();
        field->clear();
        bench.window.showSearching();
        bench.window.showPassResult(bench.result);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QTest::keyClick(field, 'k');
        bench.window.deviceView()->viewport()->repaint();
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_FilterFirstKeystroke)
    ->ArgNames({"rows", "labels"})
    ->Args({10000, 0})
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);

// Typing "kestrel 16" and erasing it again, one key per iteration: each key is handled
// by the field, the rows are filtered and the list is painted.
void BM_FilterKeystroke(benchmark::State& state) {
    BenchWindow bench;
    QLineEdit* field = bench.window.filterField();
    field->setFocus();
    const QString text = QStringLiteral("kestrel 16");
    int step = 0;
    double slowest = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const int position = step % (2 * text.size());
        if (position < text.size())
            QTest::keyClick(field, text[position].toLatin1());
        else
            QTest::keyClick(field, Qt::Key_Backspace);
        bench.window.deviceView()->viewport()->repaint();
        slowest = std::max(slowest, timer.nsecsElapsed() / 1e6);
        ++step;
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_SaveList(benchmark::State& state) {
    BenchWindow bench;
    QTemporaryDir dir;
    const auto format = state.range(0) ? zelk::DeviceListFormat::Json : zelk::DeviceListFormat::Csv;
    const QString path = dir.filePath(state.range(0) ? "devices.json" : "devices.csv");
    for (auto _ : state) {
        if (!bench.window.saveListTo(path, format)) state.SkipWithError("the save failed");
    }
    state.counters["rows"] = kRows;
    state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
}
BENCHMARK(BM_SaveList)->ArgName("json")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace

int main(int argc, char** argv) {
    const zelk::bench::OffscreenProgram program(argc, argv, "zelk-ui-bench");
    zelk::bench::runGoogleBenchmarks(argc, argv);
    return 0;
}
