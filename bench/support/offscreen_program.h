// The set-up the window's benchmarks start with: the program's allocator setting, the
// application on the offscreen platform and Google Benchmark's run.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>

#include "registry/large_blocks.h"
#include "ui/program.h"

namespace zelk::bench {

// The application on the offscreen platform (unless QT_QPA_PLATFORM says otherwise), with
// the settings, the device book and the window state in this run's own folder, never the
// user's: the benchmarks would leave tens of thousands of devices in the book.
class OffscreenProgram {
  public:
    OffscreenProgram(int& argc, char** argv, const char* name)
        : m_folder(QDir::tempPath() + "/" + name + "-XXXXXX") {
        returnLargeBlocksWhenFreed();  // as the program's main does
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            setenv(variable, m_folder.path().toLocal8Bit().constData(), 1);
        m_app.emplace(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        setProgramNames();
    }
    QString folder() const { return m_folder.path(); }

  private:
    QTemporaryDir m_folder;
    std::optional<QApplication> m_app;
};

inline void runGoogleBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

}  // namespace zelk::bench
