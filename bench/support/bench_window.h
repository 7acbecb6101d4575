// The main window for the window's benchmarks, shown with a pass's devices (see
// offscreen_program.h for the application around it).
#pragma once

#include <QCoreApplication>
#include <memory>
#include <vector>

#include "ui/device_actions.h"
#include "ui/discovery_bridge.h"
#include "ui/main_window.h"
#include "ui/program.h"

namespace zelk::bench {

enum class WindowActions { None, AsInProgram };

struct BenchWindow {
    BenchWindow(std::shared_ptr<const std::vector<DeviceRecord>> devices,
                WindowActions actions = WindowActions::None) {
        if (actions == WindowActions::AsInProgram)
            connectDeviceActions(&window, new DeviceActions(&window, &window));
        window.resize(900, 600);
        window.show();
        result.devices = std::move(devices);
        window.showPassResult(result);
        QCoreApplication::processEvents();
    }
    MainWindow window;
    PassResult result;
};

}  // namespace zelk::bench
