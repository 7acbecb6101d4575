#include "net/ui_bridge.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace zelk {
namespace {

// Until the application installs its bridge (and in programs without windows) posts go
// nowhere, boxes go to stderr and the process ends as asked.
class HeadlessUiBridge final : public UiBridge {
  public:
    void postMessage(unsigned) override {}
    void showErrorBox(std::string_view text, std::string_view caption) override {
        std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                     static_cast<int>(text.size()), text.data());
    }
    void runAdapterDialog() override {}
    [[noreturn]] void exitProcess(int code) override { std::_Exit(code); }
};

// Never destroyed: a worker may still report through it while the process ends.
UiBridge& headlessBridge() {
    static auto* bridge = new HeadlessUiBridge;
    return *bridge;
}

std::atomic<UiBridge*> g_bridge{nullptr};

}  // namespace

unsigned registerWindowMessage(std::string_view name) {
    // Function-local so that registrations made during static initialisation of other
    // files find the registry already built.
    static std::mutex lock;
    static std::map<std::string, unsigned, std::less<>> ids;
    std::lock_guard guard(lock);
    if (auto found = ids.find(name); found != ids.end()) return found->second;
    const unsigned id = 0xC000u + static_cast<unsigned>(ids.size());
    ids.emplace(std::string(name), id);
    return id;
}

void setUiBridge(UiBridge* bridge) {
    g_bridge.store(bridge, std::memory_order_release);
}

UiBridge& uiBridge() {
    UiBridge* bridge = g_bridge.load(std::memory_order_acquire);
    return bridge ? *bridge : headlessBridge();
}

}  // namespace zelk
