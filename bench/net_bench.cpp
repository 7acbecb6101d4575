// Figures of the network engine, measured over real sockets against zelk-devsim:
//   - one discovery pass against N devices that all answer within a burst: how many are
//     stored, and how long after the last stored reply the pass ends;
//   - a probe against a refusing port with a shortened deadline: the processor time used.
// Exits non-zero when a target is missed. Run it inside scripts/netns-run.
#include <arpa/inet.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/discovery_pass.h"
#include "net/discovery_worker.h"
#include "net/engine_timings.h"
#include "net/pinger.h"
#include "net/ui_bridge.h"
#include "registry/device_list.h"
#include "support/bench_flags.h"
#include "support/reply_watcher.h"
#include "support/simulator_child.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Options {
    int devices = 10000;
    int burstMs = 100;
    int replyBytes = 600;
    int passes = 5;
    int probeSeconds = 10;
};

Options parse(int argc, char** argv) {
    Options options;
    zelk::bench::readFlags(argc, argv,
                           {{"--devices", &options.devices},
                            {"--burst-ms", &options.burstMs},
                            {"--reply-bytes", &options.replyBytes},
                            {"--passes", &options.passes},
                            {"--probe-seconds", &options.probeSeconds}});
    return options;
}

// Records when the engine posts, as the main window would see it.
class TimingBridge final : public zelk::UiBridge {
  public:
    void postMessage(unsigned message) override {
        const auto now = Clock::now();
        std::lock_guard lock(m_lock);
        if (message == zelk::UpdateDiscovery) {
            m_lastUpdate = now;
            ++m_updates;
        } else if (message == zelk::FinishedDiscovery) {
            m_finished.push_back(now);
            m_finishedRealtime.push_back(zelk::bench::realtimeNow());
            m_changed.notify_all();
        }
    }
    void showErrorBox(std::string_view text, std::string_view caption) override {
        std::fprintf(stderr, "%.*s: %.*s\n", int(caption.size()), caption.data(), int(text.size()),
                     text.data());
    }
    void runAdapterDialog() override {}
    [[noreturn]] void exitProcess(int code) override { std::_Exit(code); }

    // Waits for the pass with this number (from 1) to finish.
    bool waitForPass(std::size_t pass, Clock::time_point& finished, double& finishedRealtime,
                     Clock::time_point& lastUpdate, int& updates) {
        std::unique_lock lock(m_lock);
        if (!m_changed.wait_for(lock, 120s, [&] { return m_finished.size() >= pass; }))
            return false;
        finished = m_finished[pass - 1];
        finishedRealtime = m_finishedRealtime[pass - 1];
        lastUpdate = m_lastUpdate;
        updates = m_updates;
        m_updates = 0;
        return true;
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Clock::time_point> m_finished;
    std::vector<double> m_finishedRealtime;  // the same moments on the kernel's clock
    Clock::time_point m_lastUpdate{};
    int m_updates = 0;
};

double threadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    // The namespace is judged by what it holds (scripts/netns-run --check), not by a
    // variable anyone can set.
    if (std::system(ZELK_NETNS_RUN " --check") != 0) {
        std::fprintf(stderr,
                     "net_bench: run it inside scripts/netns-run, never on the real network\n");
        return 125;
    }
    const Options options = parse(argc, argv);
    bool ok = true;

    zelk::bench::SimulatorChild simulator;
    if (!simulator.start({"--devices", std::to_string(options.devices), "--burst-ms",
                          std::to_string(options.burstMs), "--pad-to",
                          std::to_string(options.replyBytes)})) {
        std::fprintf(stderr, "net_bench: zelk-devsim did not become ready\n");
        return 1;
    }
    TimingBridge bridge;
    zelk::setUiBridge(&bridge);

    std::printf("discovery: %d devices answering with %d-byte replies within %d ms, %d passes\n",
                options.devices, options.replyBytes, options.burstMs, options.passes);
    // The tail is timed from the last reply's arrival as the kernel saw it to the pass's end
    // (FinishedDiscovery, posted right after the lock is released).
    zelk::bench::ReplyWatcher watcher;
    if (!watcher.open()) {
        std::perror("net_bench: a packet socket on lo (needs root in the namespace)");
        return 1;
    }
    watcher.start();
    auto passStart = Clock::now();
    zelk::startDiscoveryWorker();
    for (int pass = 1; pass <= options.passes; ++pass) {
        Clock::time_point finished, lastUpdate;
        double finishedRealtime = 0;
        int updates = 0;
        if (!bridge.waitForPass(static_cast<std::size_t>(pass), finished, finishedRealtime,
                                lastUpdate, updates)) {
            std::fprintf(stderr, "net_bench: pass %d did not finish\n", pass);
            simulator.stop();
            std::_Exit(1);
        }
        if (pass == 1) {
            int size = 0;
            socklen_t length = sizeof size;
            std::lock_guard lock(zelk::g_deviceLock);
            getsockopt(zelk::g_discoverySocket, SOL_SOCKET, SO_RCVBUF, &size, &length);
            std::printf("  receive buffer: asked %d bytes, the socket reports %d\n",
                        zelk::kDiscoveryReceiveBufferRequest, size);
        }
        const int stored = zelk::getDeviceCount();
        watcher.stop();
        const double tail = finishedRealtime - watcher.lastReply();
        std::printf(
            "  pass %d: stored %d of %d (%d updates, %d replies seen on lo), pass %.3f s, ended "
            "%.3f s after the last reply's arrival (%.3f s after the engine's last update)\n",
            pass, stored, options.devices, updates, watcher.replies(),
            seconds(finished - passStart), tail, seconds(finished - lastUpdate));
        if (stored != options.devices || tail > 1.1) ok = false;
        passStart = Clock::now();
        watcher.start();
        if (pass < options.passes) zelk::clearDeviceList();
    }
    watcher.stop();
    zelk::stopDiscoveryWorker();
    zelk::waitForDiscoveryWorkerEnd(30s);

    // Nothing listens on port 80 of this address: every attempt is refused at once.
    zelk::EngineTimings timings;
    timings.probeDeadline = std::chrono::seconds(options.probeSeconds);
    zelk::setEngineTimings(timings);
    const double cpuBefore = threadCpuSeconds();
    const auto probeStart = Clock::now();
    const bool answered = zelk::Pinger::rawPing(inet_addr("127.250.0.1"));
    const double wall = seconds(Clock::now() - probeStart);
    const double cpu = threadCpuSeconds() - cpuBefore;
    std::printf("probe: refusing port, %d s deadline: %s after %.3f s, processor time %.4f s\n",
                options.probeSeconds, answered ? "true" : "false", wall, cpu);
    if (answered || cpu >= 0.1) ok = false;

    simulator.stop();
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    std::fflush(stdout);
    std::_Exit(ok ? 0 : 1);  // the engine's objects are not torn down, as in the program
}
