// The live view and the device book (ui.cmake): a search of 10,000 devices compared with
// the one before and the rows rebuilt with their marks, beside a rebuild of the same rows
// without the live view; the device book of 100,000 devices read from its file, beside
// reading its bytes and parsing them as JSON alone.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "book/book_file.h"
#include "registry/search_comparison.h"
#include "support/bench_devices.h"
#include "support/offscreen_program.h"
#include "ui/device_book_keeper.h"
#include "ui/device_table_model.h"
#include "ui/discovery_bridge.h"
#include "ui/main_window.h"
#include "ui/program.h"

namespace {

zelk::DeviceRecord device(int i, int generation) {
    zelk::DeviceRecord record = zelk::bench::benchDevice(i);
    // One device in a hundred has moved in the second search.
    if (generation == 1 && i % 100 == 1) record.ip = htonl(0x0A000000u + static_cast<unsigned>(i));
    record.mask = htonl(0xFF000000u);
    std::snprintf(record.name, sizeof record.name, "Device %d", i);
    return record;
}

// Two searches of count devices: in the second, one in a hundred is gone, as many are new,
// and as many have a new address.
std::shared_ptr<const std::vector<zelk::DeviceRecord>> search(int count, int generation) {
    auto devices = std::make_shared<std::vector<zelk::DeviceRecord>>();
    devices->reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (generation == 1 && i % 100 == 0) continue;
        devices->push_back(device(i, generation));
    }
    if (generation == 1)
        for (int i = 0; i < count / 100; ++i) devices->push_back(device(count + i, generation));
    return devices;
}

void BM_CompareSearchesOnly(benchmark::State& state) {
    const auto a = search(static_cast<int>(state.range(0)), 0);
    const auto b = search(static_cast<int>(state.range(0)), 1);
    for (auto _ : state) {
        const zelk::SearchComparison comparison = zelk::compareSearches(*a, *b);
        benchmark::DoNotOptimize(comparison.changed.data());
    }
}
BENCHMARK(BM_CompareSearchesOnly)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1);

// What the user meets at a search's end: the window takes the pass, compares, marks,
// rebuilds and sorts its rows, keeps the selection, and hands the book its write (on the
// book's own thread). The searches alternate, so each one differs from the one before.
void BM_WindowTakesAChangedSearch(benchmark::State& state) {
    zelk::MainWindow window;
    window.resize(900, 600);
    window.show();
    zelk::PassResult results[2];
    for (int g = 0; g < 2; ++g) results[g].devices = search(static_cast<int>(state.range(0)), g);
    window.showPassResult(results[0]);
    QCoreApplication::processEvents();
    int next = 1;
    for (auto _ : state) {
        window.showPassResult(results[next]);
        next = 1 - next;
    }
    state.counters["rows"] = window.model().rowCount();
    state.counters["new"] = window.marks().newCount();
    state.counters["not_answering"] = window.marks().notAnsweringCount();
    window.deviceBook().waitUntilWritten(std::chrono::seconds(30));
}
BENCHMARK(BM_WindowTakesAChangedSearch)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1);

// A pass that lost a third of the replies (a burst that overflowed the socket), then one
// that got all of them: the window lists the missing devices greyed, then shows them
// answering again. Each iteration takes both searches, each painted. With lost=0 both
// searches are whole: the baseline.
void BM_WindowTakesASearchWithGone(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    zelk::MainWindow window;
    window.resize(900, 600);
    window.show();
    auto all = std::make_shared<std::vector<zelk::DeviceRecord>>();
    auto most = std::make_shared<std::vector<zelk::DeviceRecord>>();
    for (int i = 0; i < count; ++i) {
        all->push_back(device(i, 0));
        if (state.range(1) == 0 || i % 3 != 0) most->push_back(device(i, 0));
    }
    zelk::PassResult whole, short_;
    whole.devices = all;
    short_.devices = most;
    window.showPassResult(whole);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window.showPassResult(short_);
        window.deviceView()->viewport()->repaint();
        window.showPassResult(whole);
        window.deviceView()->viewport()->repaint();
        state.PauseTiming();
        QCoreApplication::processEvents();
        window.deviceBook().waitUntilWritten(std::chrono::seconds(30));
        state.ResumeTiming();
    }
    window.deviceBook().waitUntilWritten(std::chrono::seconds(30));
}
BENCHMARK(BM_WindowTakesASearchWithGone)
    ->ArgNames({"devices", "lost"})
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

// Baseline: the same rows put into the window's model, sorted, with no live view at all.
void BM_ModelRebuildWithoutMarks(benchmark::State& state) {
    zelk::DeviceTableModel model;
    const auto devices = search(static_cast<int>(state.range(0)), 1);
    for (auto _ : state) model.showDevices(devices);
}
BENCHMARK(BM_ModelRebuildWithoutMarks)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1);

std::string g_bookPath;

void writeBook(int count) {
    zelk::DeviceBook book;
    for (int i = 0; i < count; ++i) {
        book.recordSeen(device(i, 0), 1798180000 + i, "10.200.1.1");
        if (i % 10 == 0) book.setLabel(device(i, 0).mac, "Rack " + std::to_string(i / 10));
        if (i % 50 == 0) book.setNote(device(i, 0).mac, "checked\nby Ada");
    }
    const std::string failure = zelk::BookFile(g_bookPath).write(book);
    if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
}

void BM_LoadBook(benchmark::State& state) {
    writeBook(static_cast<int>(state.range(0)));
    const zelk::BookFile file(g_bookPath);
    std::size_t devices = 0;
    for (auto _ : state) {
        // Into an empty book, as the program loads it at its start.
        auto book = std::make_unique<zelk::DeviceBook>();
        const zelk::BookRead read = file.read(*book);
        if (read.result != zelk::BookRead::Result::Ok) state.SkipWithError(read.problem.c_str());
        devices = book->size();
        state.PauseTiming();
        book.reset();
        state.ResumeTiming();
    }
    state.counters["devices"] = static_cast<double>(devices);
}
BENCHMARK(BM_LoadBook)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2);

// Baseline: the file's bytes read, and parsed as JSON by the same library, nothing more.
void BM_ReadAndParseBookBytesOnly(benchmark::State& state) {
    writeBook(static_cast<int>(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        std::ifstream in(g_bookPath, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string text = bytes.str();
        size = text.size();
        benchmark::DoNotOptimize(nlohmann::json::parse(text).size());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_ReadAndParseBookBytesOnly)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    const zelk::bench::OffscreenProgram program(argc, argv, "zelk-live-view-bench");
    g_bookPath = (program.folder() + "/bench-book/devices.json").toStdString();
    zelk::bench::runGoogleBenchmarks(argc, argv);
    return 0;
}
