// `zelkctl list --format json` against N simulated devices that all answer within a burst:
// whether every device is printed, and how long after the last reply reached this host its
// list was complete for a reader of its output (the pipe's end), and the program had ended.
// The replies are watched on lo with a packet
// socket and the kernel's receive times, so the figure does not depend on when the
// simulator flushes its log. Exits non-zero when a target is missed. Run it inside
// scripts/netns-run.
//
// With --adapters N (inside scripts/netns-run --adapters N): a simulator of --devices behind
// each test adapter, searched on all adapters at once, beside one simulator of all N times
// as many behind one adapter, each with its tail and memory per device.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "protocol/device_record.h"
#include "protocol/packet_format.h"
#include "support/reply_watcher.h"
#include "support/simulator_child.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using zelk::bench::realtimeNow;
using zelk::bench::ReplyWatcher;

struct Options {
    int devices = 10000;
    int burstMs = 100;
    int replyBytes = 600;
    int runs = 5;
    double target = 1.05;                // seconds from the last reply to the list's end
    std::string program = ZELKCTL_PATH;  // another build's zelkctl, to compare two
    bool book = true;  // --no-book: no folder for the device book, to time the rest alone
    // --adapters N: N simulators of --devices each, one behind each test adapter, searched
    // on all adapters at once, beside one simulator of them all behind one adapter.
    int adapters = 0;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--no-book") options.book = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--devices") options.devices = std::atoi(argv[i + 1]);
        if (flag == "--burst-ms") options.burstMs = std::atoi(argv[i + 1]);
        if (flag == "--reply-bytes") options.replyBytes = std::atoi(argv[i + 1]);
        if (flag == "--runs") options.runs = std::atoi(argv[i + 1]);
        if (flag == "--program") options.program = argv[i + 1];
        if (flag == "--adapters") options.adapters = std::atoi(argv[i + 1]);
    }
    return options;
}

pid_t spawn(const std::vector<std::string>& args, int stdoutFd) {
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// The kernel's pace for the same exchange: a plain C loop sends the request and receives
// with poll and recv until a second passes without a reply, printing one line per reply.
// Returns when its list was complete (CLOCK_REALTIME) and how many replies it took.
std::pair<double, int> plainLoop(const char* outPath) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int size = 16 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
    std::array<std::uint8_t, zelk::kPacketBufferSize> buffer{};
    const std::size_t length = zelk::writeDiscoveryRequest(buffer, zelk::kAllDevicesMac);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(zelk::kDiscoveryPort);
    group.sin_addr.s_addr = htonl(zelk::kDiscoveryGroupHostOrder);
    sendto(fd, buffer.data(), length, 0, reinterpret_cast<sockaddr*>(&group), sizeof group);
    FILE* out = std::fopen(outPath, "w");
    int replies = 0;
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        if (poll(&wait, 1, 1000) <= 0) break;
        const ssize_t got = recv(fd, buffer.data(), buffer.size(), 0);
        if (got >= 16)
            std::fprintf(out, "%02X:%02X:%02X:%02X:%02X:%02X\n", buffer[10], buffer[11], buffer[12],
                         buffer[13], buffer[14], buffer[15]);
        ++replies;
    }
    std::fclose(out);
    close(fd);
    return {realtimeNow(), replies};
}

struct Spread {
    double min, median, max;
};
Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

bool startSimulator(zelk::bench::SimulatorChild& simulator, int devices, const Options& options,
                    const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"--devices",  std::to_string(devices),
                                     "--burst-ms", std::to_string(options.burstMs),
                                     "--pad-to",   std::to_string(options.replyBytes)};
    args.insert(args.end(), more.begin(), more.end());
    return simulator.start(args);
}

struct ProgramRun {
    long peakRss = 0;  // bytes (wait4's ru_maxrss)
    int status = -1;
    // CLOCK_REALTIME seconds: when a reader of its output met the output's end (the last
    // writer of the pipe gone), and when the program had ended.
    double listComplete = 0, ended = 0;
};

// The program with its output through a pipe, copied into outPath a piece at a time: the
// list is complete for its reader (jq, a script) when the pipe ends, which the program may
// bring about before it exits.
ProgramRun runProgram(const std::string& program, const char* outPath,
                      const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {program, "list", "--format", "json"};
    args.insert(args.end(), more.begin(), more.end());
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return {};
    ProgramRun run;
    std::thread reader([&, in = ends[0]] {
        const int file = open(outPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        static char piece[64 << 10];
        for (ssize_t got; (got = read(in, piece, sizeof piece)) != 0;) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 || write(file, piece, static_cast<std::size_t>(got)) != got) break;
        }
        run.listComplete = realtimeNow();
        close(file);
        close(in);
    });
    const pid_t pid = spawn(args, ends[1]);
    close(ends[1]);
    rusage usage{};
    wait4(pid, &run.status, 0, &usage);
    run.ended = realtimeNow();
    reader.join();
    run.peakRss = usage.ru_maxrss * 1024L;
    return run;
}

// The MACs of the JSON list the program wrote, and how many objects it held; read an object
// (a line) at a time: a child's peak memory as the kernel reports it includes this
// process's at the spawn, which must stay below the program's.
std::pair<std::set<std::string>, std::size_t> printedMacs(const std::string& path) {
    std::ifstream in(path);
    std::set<std::string> macs;
    std::size_t printed = 0;
    try {
        std::string line;
        std::getline(in, line);
        if (line != "[") throw std::runtime_error("no opening bracket");
        while (std::getline(in, line) && line != "]") {
            if (!line.empty() && line.back() == ',') line.pop_back();
            macs.insert(nlohmann::json::parse(line).at("mac").get<std::string>());
            ++printed;
        }
        if (line != "]") throw std::runtime_error("no closing bracket");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "  the output is not the expected JSON: %s\n", e.what());
    }
    return {macs, printed};
}

// Searches through one adapter or all: simulators (their extra arguments each) for the
// devices, another set with one device for the memory baseline, zelkctl's arguments.
struct AdapterCase {
    const char* what;
    std::vector<std::vector<std::string>> simulators, oneDeviceSimulators;
    std::vector<std::string> programArgs;
};

struct CaseFigures {
    std::vector<double> tails, perDevice;
    bool ok = true;
};

using Simulators = std::vector<std::unique_ptr<zelk::bench::SimulatorChild>>;

// Each set of extra arguments is one simulator of that many devices; they stop when the
// result goes.
Simulators startSimulators(const std::vector<std::vector<std::string>>& sets, int devices,
                           const Options& options) {
    Simulators started;
    for (const std::vector<std::string>& more : sets) {
        started.push_back(std::make_unique<zelk::bench::SimulatorChild>());
        if (!startSimulator(*started.back(), devices, options, more))
            std::fprintf(stderr, "zelkctl_list_bench: zelk-devsim did not become ready\n");
    }
    return started;
}

// The program's peak with one device. Taken before any large output is read here: the peak
// a spawned child reports includes this process's own.
long oneDevicePeak(const AdapterCase& c, const Options& options, const std::string& out) {
    const long rss = [&] {
        const Simulators simulators = startSimulators(c.oneDeviceSimulators, 1, options);
        return runProgram(options.program, out.c_str(), c.programArgs).peakRss;
    }();
    std::printf("  %s: peak %.1f MB with one device\n", c.what, rss / 1e6);
    return rss;
}

CaseFigures runAdapterCase(const AdapterCase& c, long oneDeviceRss, int devicesEach,
                           const Options& options, ReplyWatcher& watcher, const std::string& out) {
    CaseFigures figures;
    const Simulators simulators = startSimulators(c.simulators, devicesEach, options);
    const std::size_t expected = c.simulators.size() * std::size_t(devicesEach);
    runProgram(options.program, out.c_str(), c.programArgs);  // the simulators' first answer
    for (int run = 1; run <= options.runs; ++run) {
        watcher.start();
        const ProgramRun program = runProgram(options.program, out.c_str(), c.programArgs);
        watcher.stop();
        const long rss = program.peakRss;
        const int status = program.status;
        const auto [macs, printed] = printedMacs(out);
        const double tail = program.listComplete - watcher.lastReply();
        const double bytesPerDevice =
            double(rss - oneDeviceRss) / double(std::max<std::size_t>(1, expected - 1));
        figures.tails.push_back(tail);
        figures.perDevice.push_back(bytesPerDevice);
        std::printf(
            "  %s, run %d: exit %d, printed %zu (%zu distinct) of %zu, %d replies seen, list "
            "complete %.3f s after the last reply (program ended %.3f s after it), peak %.1f MB "
            "(%.0f bytes per device)\n",
            c.what, run, WIFEXITED(status) ? WEXITSTATUS(status) : -1, printed, macs.size(),
            expected, watcher.replies(), tail, program.ended - watcher.lastReply(), rss / 1e6,
            bytesPerDevice);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || macs.size() != expected ||
            printed != expected || tail > 1.1)
            figures.ok = false;
    }
    return figures;
}

std::string adapterAddress(int k) {
    return "10.200." + std::to_string(k) + ".1";
}

// N adapters with --devices each, beside one adapter with all N times as many, in one run.
bool adaptersBench(const Options& options, ReplyWatcher& watcher, const std::string& out) {
    for (int k = 0; k < options.adapters; ++k)
        if (if_nametoindex(("zelkadapter" + std::to_string(k)).c_str()) == 0) {
            std::fprintf(stderr,
                         "zelkctl_list_bench: no zelkadapter%d: run it inside "
                         "scripts/netns-run --adapters %d\n",
                         k, options.adapters);
            return false;
        }
    const int total = options.devices * options.adapters;
    std::printf(
        "zelkctl list --format json: %d adapters with %d simulated devices each (%d-byte "
        "replies within %d ms), beside one adapter with all %d, %d runs each\n",
        options.adapters, options.devices, options.replyBytes, options.burstMs, total,
        options.runs);
    AdapterCase one{"one adapter",
                    {{"--interface-address", adapterAddress(0)}},
                    {{"--interface-address", adapterAddress(0)}},
                    {"--adapter", "zelkadapter0"}};
    AdapterCase all{"all adapters", {}, {{"--interface-address", adapterAddress(0)}}, {}};
    for (int k = 0; k < options.adapters; ++k) {
        char mac[24];
        std::snprintf(mac, sizeof mac, "02:5A:%02X:00:00:01", static_cast<unsigned>(k + 1) & 0xFFu);
        all.simulators.push_back({"--interface-address", adapterAddress(k), "--first-mac", mac,
                                  "--first-ip", "127." + std::to_string(k + 1) + ".0.1"});
    }
    const long onePeak = oneDevicePeak(one, options, out),
               allPeak = oneDevicePeak(all, options, out);
    // Each case meets a book of its own devices only, not the other case's as well.
    const auto freshBook = [] {
        const std::string data = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        if (data.rfind("/tmp/zelkctl-bench-book-", 0) == 0)
            std::system(("rm -rf " + data + "/zelk-node-setup").c_str());
    };
    freshBook();
    const CaseFigures oneFigures = runAdapterCase(one, onePeak, total, options, watcher, out);
    freshBook();
    const CaseFigures allFigures =
        runAdapterCase(all, allPeak, options.devices, options, watcher, out);
    const Spread oneTail = spreadOf(oneFigures.tails), allTail = spreadOf(allFigures.tails);
    const Spread oneBytes = spreadOf(oneFigures.perDevice),
                 allBytes = spreadOf(allFigures.perDevice);
    std::printf(
        "  after the last reply (min-median-max): all adapters %.3f-%.3f-%.3f s (target 1.1 s), "
        "one adapter %.3f-%.3f-%.3f s\n",
        allTail.min, allTail.median, allTail.max, oneTail.min, oneTail.median, oneTail.max);
    std::printf(
        "  memory per device (min-median-max): all adapters %.0f-%.0f-%.0f bytes, one adapter "
        "%.0f-%.0f-%.0f bytes\n",
        allBytes.min, allBytes.median, allBytes.max, oneBytes.min, oneBytes.median, oneBytes.max);
    // No worse within the spread of the runs themselves (about 1 %).
    return oneFigures.ok && allFigures.ok && allBytes.median <= oneBytes.median * 1.01;
}

}  // namespace

int main(int argc, char** argv) {
    const char* inNamespace = std::getenv("ZELK_IN_NETNS");
    if (!inNamespace || std::string(inNamespace) != "1") {
        std::fprintf(stderr,
                     "zelkctl_list_bench: run it inside scripts/netns-run, never on the "
                     "real network\n");
        return 125;
    }
    const Options options = parse(argc, argv);
    ReplyWatcher watcher;
    if (!watcher.open()) {
        std::perror("zelkctl_list_bench: a packet socket on lo (needs root in the namespace)");
        return 1;
    }

    const std::string out = "/tmp/zelkctl-bench-out.json";
    // The device book zelkctl keeps goes to a folder of this run's own.
    char book[] = "/tmp/zelkctl-bench-book-XXXXXX";
    if (!mkdtemp(book)) return 1;
    setenv("XDG_DATA_HOME", book, 1);
    // A folder below a file cannot be made: the program then reads and writes no book.
    if (!options.book) setenv("XDG_DATA_HOME", "/dev/null/no-book", 1);

    if (options.adapters > 0) {
        const bool met = adaptersBench(options, watcher, out);
        std::system((std::string("rm -rf ") + book).c_str());
        std::printf("%s\n", met ? "all targets met" : "TARGET MISSED");
        return met ? 0 : 1;
    }

    // The program's memory with one device, the baseline of the memory per device.
    zelk::bench::SimulatorChild simulator;
    if (!startSimulator(simulator, 1, options)) {
        std::fprintf(stderr, "zelkctl_list_bench: zelk-devsim did not become ready\n");
        return 1;
    }
    const long oneDeviceRss = runProgram(options.program, out.c_str()).peakRss;
    simulator.stop();
    if (!startSimulator(simulator, options.devices, options)) {
        std::fprintf(stderr, "zelkctl_list_bench: zelk-devsim did not become ready\n");
        return 1;
    }

    std::printf(
        "zelkctl list --format json: %d devices answering with %d-byte replies within "
        "%d ms, %d runs\n",
        options.devices, options.replyBytes, options.burstMs, options.runs);
    plainLoop(out.c_str());  // the simulator's first answer costs it more than the others
    std::printf("  program: %s%s\n", options.program.c_str(),
                options.book ? "" : " (no folder for its device book)");
    bool ok = true;
    std::vector<double> tails, endTails, loopTails, perDevice;
    int keptAsMany = 0;  // runs in which zelkctl printed at least as many as the loop took
    for (int run = 1; run <= options.runs; ++run) {
        // The baseline first, in the same run: the plain loop against the same devices.
        watcher.start();
        const auto [loopEnded, loopReplies] = plainLoop(out.c_str());
        watcher.stop();
        const double loopTail = loopEnded - watcher.lastReply();
        loopTails.push_back(loopTail);

        watcher.start();
        const double started = realtimeNow();
        const ProgramRun program = runProgram(options.program, out.c_str());
        watcher.stop();
        const long rss = program.peakRss;
        const int status = program.status;

        const auto [macs, printed] = printedMacs(out);
        const double tail = program.listComplete - watcher.lastReply();
        tails.push_back(tail);
        endTails.push_back(program.ended - watcher.lastReply());
        const double bytesPerDevice =
            double(rss - oneDeviceRss) / double(std::max(1, options.devices - 1));
        perDevice.push_back(bytesPerDevice);
        std::printf(
            "  run %d: exit %d, printed %zu devices (%zu distinct) of %d, %d replies seen, "
            "run %.3f s, list complete %.3f s after the last reply (program ended %.3f s after "
            "it), peak %.1f MB (%.0f bytes per device); plain loop %d replies, ended %.3f s "
            "after its last\n",
            run, WIFEXITED(status) ? WEXITSTATUS(status) : -1, printed, macs.size(),
            options.devices, watcher.replies(), program.ended - started, tail, endTails.back(),
            rss / 1e6, bytesPerDevice, loopReplies, loopTail);
        if (macs.size() >= std::size_t(loopReplies)) ++keptAsMany;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            macs.size() != std::size_t(options.devices) || printed != macs.size() ||
            tail > options.target)
            ok = false;
    }
    const Spread tail = spreadOf(tails), loop = spreadOf(loopTails), bytes = spreadOf(perDevice),
                 end = spreadOf(endTails);
    std::printf(
        "  after the last reply (min-median-max): zelkctl's list complete %.3f-%.3f-%.3f s "
        "(target %.2f s), its end %.3f-%.3f-%.3f s; plain loop %.3f-%.3f-%.3f s\n",
        tail.min, tail.median, tail.max, options.target, end.min, end.median, end.max, loop.min,
        loop.median, loop.max);
    std::printf(
        "  printed at least as many devices as the plain loop took replies: %d of %d runs\n",
        keptAsMany, options.runs);
    std::printf(
        "  memory per device (peak RSS at %d less at 1, min-median-max): %.0f-%.0f-%.0f bytes "
        "(a record is %zu)\n",
        options.devices, bytes.min, bytes.median, bytes.max, sizeof(zelk::DeviceRecord));

    simulator.stop();
    unlink(out.c_str());
    std::system((std::string("rm -rf ") + book).c_str());
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    return ok ? 0 : 1;
}
