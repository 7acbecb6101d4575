// zelk-devsim: plays any number of devices on one host, for the tests and the demo. Run it
// inside scripts/netns-run; see docs/simulator.md.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "devsim/command_line.h"
#include "devsim/device_simulator.h"
#include "devsim/simulator_runtime.h"

using namespace zelk::devsim;

// Turns the command line into a run configuration, picks the log stream and hands both to the
// runtime, whose exit code it returns. A bad configuration or an unwritable log ends with 2, a
// failed setup with 1.
int main(int argc, char** argv) {
    CLI::App app{
        "zelk-devsim: simulated devices for Zelk Node Setup. Run it inside scripts/netns-run."};
    Flags flags;
    addFlags(app, flags);

    CLI11_PARSE(app, argc, argv);

    RunConfig run;
    try {
        run = buildRun(flags, app);
    } catch (const std::exception& e) {
        std::cerr << "zelk-devsim: " << e.what() << "\n";
        return 2;
    }

    std::FILE* log = stdout;
    if (!flags.logPath.empty()) {
        log = std::fopen(flags.logPath.c_str(), "w");
        if (!log) {
            std::cerr << "zelk-devsim: cannot write the log " << flags.logPath << "\n";
            return 2;
        }
    }
    // Set before the first write, as setvbuf requires, and static because stdio still uses the
    // buffer when it flushes at exit, after main has returned.
    static char logBuffer[1 << 20];
    std::setvbuf(log, logBuffer, _IOFBF, sizeof logBuffer);

    DeviceSimulator simulator(std::move(run));
    SimulatorRuntime runtime(simulator, log);
    std::string error;
    if (!runtime.setUp(error)) {
        std::fflush(log);
        std::cerr << "zelk-devsim: " << error << "\n";
        return 1;
    }
    const int code = runtime.run();
    std::fflush(log);
    return code;
}
