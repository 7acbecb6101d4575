// The engine's view of the windows for a benchmark that drives the engine itself: the
// worker only posts, and the bench needs no more of it than that a pass has finished.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "net/ui_bridge.h"

namespace zelk::bench {

class QuietBridge : public UiBridge {
  public:
    void postMessage(unsigned message) override {
        if (message == FinishedDiscovery) passes.fetch_add(1);
    }
    void showErrorBox(std::string_view text, std::string_view) override {
        std::fprintf(stderr, "engine error: %.*s\n", static_cast<int>(text.size()), text.data());
    }
    void runAdapterDialog() override {}
    [[noreturn]] void exitProcess(int code) override { std::_Exit(code); }
    std::atomic<int> passes{0};
};

}  // namespace zelk::bench
