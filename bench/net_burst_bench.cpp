// Receiving at the kernel's pace, measured over real sockets in one run:
//   - burst: zelk-devsim sends N discovery replies at once from several threads (sendmmsg);
//     a plain recv loop and the engine's discovery pass take turns against the same burst,
//     each with the same receive buffer, and report stored / sent;
//   - drain: the socket is filled while nothing reads it, then the pass (or a plain recv
//     loop) empties it on one core: datagrams per second;
//   - flood: replies with fresh MACs, more than the list holds, during one pass: what is
//     stored and counted, how many UpdateDiscovery were posted (one per batch stored; the
//     window's bridge coalesces them), and the process's peak memory.
// Run it inside scripts/netns-run. Exits non-zero when a target is missed.
#include <arpa/inet.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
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
#include "net/socket_api.h"
#include "net/ui_bridge.h"
#include "protocol/packet_format.h"
#include "registry/device_list.h"
#include "registry/large_blocks.h"
#include "support/bench_flags.h"
#include "support/plain_receive.h"
#include "support/simulator_child.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Options {
    int replies = 50000;
    int threads = 4;
    int rounds = 10;
    int fill = 20000;
    int drainRounds = 50;
    int reusedList = 0;  // 1: the engine's rounds refill the storage of the round before
    int flood = 300000;
    int rate = 600000;  // of the burst; 0: as fast as the kernel takes it
    std::string sections = "burst,drain,flood";
};

Options parse(int argc, char** argv) {
    Options o;
    zelk::bench::readFlags(argc, argv,
                           {{"--replies", &o.replies},
                            {"--threads", &o.threads},
                            {"--rounds", &o.rounds},
                            {"--fill", &o.fill},
                            {"--drain-rounds", &o.drainRounds},
                            {"--reused-list", &o.reusedList},
                            {"--flood", &o.flood},
                            {"--rate", &o.rate},
                            {"--sections", &o.sections}});
    return o;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

long peakRssKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

long rssKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Counts the posts, as a window's bridge would see them.
class Bridge final : public zelk::UiBridge {
  public:
    void postMessage(unsigned message) override {
        std::lock_guard lock(m_lock);
        if (message == zelk::UpdateDiscovery) {
            ++updates;
        } else if (message == zelk::FinishedDiscovery) {
            ++m_finished;
            m_changed.notify_all();
        }
    }
    void showErrorBox(std::string_view text, std::string_view) override {
        std::fprintf(stderr, "box: %.*s\n", int(text.size()), text.data());
    }
    void runAdapterDialog() override {}
    [[noreturn]] void exitProcess(int code) override { std::_Exit(code); }
    bool waitForFinished(int count) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, 120s, [&] { return m_finished >= count; });
    }
    int finished() {
        std::lock_guard lock(m_lock);
        return m_finished;
    }
    std::atomic<int> updates{0};

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_finished = 0;
};

// The rate of the n-th burst (from 1), waiting for its line.
double burstRate(const zelk::bench::SimulatorChild& simulator, std::size_t n) {
    for (int i = 0; i < 400; ++i) {
        const auto bursts = simulator.lines("burst ");
        if (bursts.size() >= n) {
            const auto at = bursts[n - 1].find("rate=");
            return at == std::string::npos ? 0 : std::atof(bursts[n - 1].c_str() + at + 5);
        }
        std::this_thread::sleep_for(25ms);
    }
    return 0;
}

// Bound at once, so that it has its port before anything is sent to it.
int receiveSocket() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in any = zelk::makeAddress(htonl(INADDR_ANY), 0);
    bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any);
    const int size = zelk::kDiscoveryReceiveBufferRequest;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return fd;
}

std::uint16_t portOf(int fd) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
}

void sendRequest(int fd) {
    std::array<std::uint8_t, 14> request{};
    zelk::writeDiscoveryRequest(request, zelk::kAllDevicesMac);
    const sockaddr_in group = zelk::makeAddress(htonl(zelk::kDiscoveryGroupHostOrder), 2362);
    sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&group),
           sizeof group);
}

// A plain C receive loop: poll, then one recv per datagram, until a quiet second.
int plainRecvLoop(int fd) {
    std::uint8_t buffer[zelk::kPacketBufferSize];
    int received = 0;
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 1000) <= 0) return received;
        if (recv(fd, buffer, sizeof buffer, 0) > 0) ++received;
    }
}

constexpr int kBatch = 64;

// One recvmmsg of up to kBatch datagrams without waiting; senders, when given, receive each
// datagram's sender.
int receiveBatch(int fd, sockaddr_in* senders = nullptr) {
    static std::uint8_t buffers[kBatch][zelk::kPacketBufferSize];
    mmsghdr messages[kBatch]{};
    iovec parts[kBatch];
    for (int i = 0; i < kBatch; ++i) {
        parts[i] = {buffers[i], sizeof buffers[i]};
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
        if (senders) {
            messages[i].msg_hdr.msg_name = &senders[i];
            messages[i].msg_hdr.msg_namelen = sizeof senders[i];
        }
    }
    return recvmmsg(fd, messages, kBatch, MSG_DONTWAIT, nullptr);
}

// The same with recvmmsg: poll, then batches of 64 until the socket would block.
int plainMmsgLoop(int fd) {
    int received = 0;
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 1000) <= 0) return received;
        for (;;) {
            const int n = receiveBatch(fd);
            if (n <= 0) break;
            received += n;
        }
    }
}

// Fills a socket that nobody reads with count small datagrams; returns how many it holds.
int fill(int fd, int count) {
    const int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in to = zelk::makeAddress(htonl(INADDR_LOOPBACK), portOf(fd));
    int sent = 0;
    for (int k = 0; k < count; ++k) {
        const zelk::MacAddress mac = {0x02,
                                      0x5D,
                                      0,
                                      static_cast<std::uint8_t>(k >> 16),
                                      static_cast<std::uint8_t>(k >> 8),
                                      static_cast<std::uint8_t>(k)};
        std::uint8_t reply[] = {'Z', 'E', 'L', 'K', 0, 2, 0, 8, 1, 6, 0, 0, 0, 0, 0, 0};
        std::memcpy(reply + 10, mac.data(), 6);
        if (sendto(sender, reply, sizeof reply, 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to) > 0)
            ++sent;
    }
    close(sender);
    return sent;
}

enum class PlainDrain { Recv, Mmsg, MmsgWithSenders, RingWithSenders };

// Empties the socket without waiting: with recv per datagram, or recvmmsg in batches of 64,
// also asking for each sender's address as the engine must (it tells conflicting replies
// apart by their sender), or with an io_uring multishot recvmsg that asks for the senders.
int drainPlain(int fd, PlainDrain how) {
    static std::uint8_t buffer[zelk::kPacketBufferSize];
    if (how == PlainDrain::RingWithSenders) {
        static zelk::bench::PlainRing ring;
        return ring.usable() ? ring.drain(fd) : 0;
    }
    sockaddr_in senders[kBatch];
    int received = 0;
    for (;;) {
        if (how == PlainDrain::Recv) {
            if (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) < 0) return received;
            ++received;
            continue;
        }
        const int n = receiveBatch(fd, how == PlainDrain::MmsgWithSenders ? senders : nullptr);
        if (n <= 0) return received;
        received += n;
    }
}

// The program's socket layer, noting when the pass's drain has taken everything: the first
// wait that follows a receive. The drain's rate is then timed from the pass's start to that
// moment, not to the end of its quiet period, whose own length a timer only approximates.
class DrainClock : public zelk::SocketApi {
  public:
    explicit DrainClock(zelk::SocketApi& posix) : m_posix(posix) {}
    int startup() override { return m_posix.startup(); }
    int openSocket(int type) override { return m_posix.openSocket(type); }
    int closeSocket(int fd) override { return m_posix.closeSocket(fd); }
    int setOption(int fd, int level, int name, const void* value, socklen_t size) override {
        return m_posix.setOption(fd, level, name, value, size);
    }
    int getOption(int fd, int level, int name, void* value, socklen_t* size) override {
        return m_posix.getOption(fd, level, name, value, size);
    }
    int bindTo(int fd, const sockaddr_in& address) override { return m_posix.bindTo(fd, address); }
    int connectTo(int fd, const sockaddr_in& address) override {
        return m_posix.connectTo(fd, address);
    }
    ssize_t sendTo(int fd, const void* data, std::size_t size,
                   const sockaddr_in& address) override {
        return m_posix.sendTo(fd, data, size, address);
    }
    int receiveBatch(int fd, zelk::ReceiveSlot* slots, unsigned count) override {
        const int taken = m_posix.receiveBatch(fd, slots, count);
        if (taken > 0) m_received = true;
        return taken;
    }
    int pollFds(pollfd* fds, nfds_t count, int timeoutMs) override {
        if (m_received) m_drained = Clock::now();
        m_received = false;
        return m_posix.pollFds(fds, count, timeoutMs);
    }
    Clock::time_point now() override { return m_posix.now(); }
    void sleepFor(Clock::duration duration) override { m_posix.sleepFor(duration); }

    Clock::time_point drained() const { return m_drained; }

  private:
    zelk::SocketApi& m_posix;
    bool m_received = false;
    Clock::time_point m_drained;
};

void pinToOneCore() {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
}

}  // namespace

int main(int argc, char** argv) {
    // The namespace is judged by what it holds, not by a variable anyone can set.
    if (std::system(ZELK_NETNS_RUN " --check") != 0) {
        std::fprintf(stderr, "net_burst_bench: run it inside scripts/netns-run\n");
        return 125;
    }
    zelk::returnLargeBlocksWhenFreed();  // as the programs' main does
    const Options o = parse(argc, argv);
    bool ok = true;
    Bridge bridge;
    zelk::setUiBridge(&bridge);

    const auto section = [&](const char* name) {
        return o.sections.find(name) != std::string::npos;
    };

    if (section("burst")) {
        zelk::bench::SimulatorChild simulator;
        if (!simulator.start({"--devices", std::to_string(o.replies), "--send-threads",
                              std::to_string(o.threads), "--send-rate", std::to_string(o.rate)},
                             60s)) {
            std::fprintf(stderr, "net_burst_bench: zelk-devsim did not become ready\n");
            return 1;
        }
        std::printf(
            "burst: %d replies sent at once from %d threads (rate limit %s); the engine's pass, "
            "a plain recv loop and a recvmmsg loop in turn, %d rounds\n",
            o.replies, o.threads, o.rate ? std::to_string(o.rate).c_str() : "none", o.rounds);
        zelk::startDiscoveryWorker();  // its first pass is the first engine round
        std::size_t bursts = 0;
        zelk::DeviceSnapshot handedOver;  // each pass's records, taken as the programs do
        for (int round = 1; round <= o.rounds; ++round) {
            const int plain = receiveSocket();
            int size = 0;
            socklen_t length = sizeof size;
            getsockopt(plain, SOL_SOCKET, SO_RCVBUF, &size, &length);
            if (round > 1) {
                const int finished = bridge.finished();
                if (!o.reusedList) {
                    std::lock_guard lock(zelk::g_deviceLock);
                    handedOver = zelk::g_deviceList.share();
                }
                zelk::clearDeviceList();
                bridge.waitForFinished(finished + 1);
            } else {
                bridge.waitForFinished(1);
            }
            const double engineRate = burstRate(simulator, ++bursts);
            const int engineStored = zelk::getDeviceCount();
            sendRequest(plain);
            const int plainStored = plainRecvLoop(plain);
            const double plainRate = burstRate(simulator, ++bursts);
            close(plain);
            const int batched = receiveSocket();
            sendRequest(batched);
            const int mmsgStored = plainMmsgLoop(batched);
            const double mmsgRate = burstRate(simulator, ++bursts);
            close(batched);
            std::printf(
                "  round %d: recv loop %d / %d (sent at %.2f M/s, buffer %d); recvmmsg loop %d "
                "(%.2f M/s); engine %d / %d (sent at %.2f M/s)\n",
                round, plainStored, o.replies, plainRate / 1e6, size, mmsgStored, mmsgRate / 1e6,
                engineStored, o.replies, engineRate / 1e6);
            if (engineStored < plainStored) ok = false;
        }
        zelk::stopDiscoveryWorker();
        zelk::waitForDiscoveryWorkerEnd(60s);
        zelk::resetDiscoveryWorkerForTest();
        simulator.stop();
    }

    if (section("drain")) {
        // On the core this thread runs on, with nothing else arriving.
        pinToOneCore();
        zelk::EngineTimings timings;
        timings.quietPeriod = 20ms;
        zelk::setEngineTimings(timings);
        std::size_t engineTaken = 0;
        double engineSeconds = 0;
        constexpr int kPlainKinds = 4;
        const PlainDrain plainKinds[kPlainKinds] = {PlainDrain::Recv, PlainDrain::Mmsg,
                                                    PlainDrain::MmsgWithSenders,
                                                    PlainDrain::RingWithSenders};
        std::size_t plainTaken[kPlainKinds] = {};
        double plainSeconds[kPlainKinds] = {};
        DrainClock drainClock(zelk::socketApi());
        zelk::setSocketApi(&drainClock);
        // The programs hand each pass's records over (the window's rows, zelkctl's list), so
        // every pass fills fresh storage, whose pages the kernel supplies as they are first
        // written; refilling the last round's storage would leave that cost out.
        zelk::DeviceSnapshot handedOver;
        for (int round = 0; round < o.drainRounds; ++round) {
            const int fd = receiveSocket();
            // The drains take turns at going first on the fresh socket, so that none of them
            // always meets what a new socket's first fill leaves behind.
            for (int turn = 0; turn <= kPlainKinds; ++turn) {
                const int k = (round + turn) % (kPlainKinds + 1);
                if (k == kPlainKinds) {
                    if (!o.reusedList) {
                        std::lock_guard lock(zelk::g_deviceLock);
                        handedOver = zelk::g_deviceList.share();
                    }
                    zelk::clearDeviceList();
                    fill(fd, o.fill);
                    const auto start = Clock::now();
                    zelk::runDiscoveryPass({{fd, -1, "", 0}});
                    engineSeconds += seconds(drainClock.drained() - start);
                    engineTaken += zelk::lastDiscoveryPassStats().stored;
                    continue;
                }
                fill(fd, o.fill);
                const auto start = Clock::now();
                plainTaken[k] += static_cast<std::size_t>(drainPlain(fd, plainKinds[k]));
                plainSeconds[k] += seconds(Clock::now() - start);
            }
            close(fd);
        }
        const double engineDrain = double(engineTaken) / engineSeconds;
        double plainRate[kPlainKinds];
        for (int k = 0; k < kPlainKinds; ++k)
            plainRate[k] = double(plainTaken[k]) / plainSeconds[k];
        std::printf(
            "drain: %d rounds of a filled socket (up to %d queued), one core: engine (%s) %.2f M/s "
            "(%zu datagrams), recv %.2f M/s, recvmmsg %.2f M/s, recvmmsg with senders %.2f M/s, "
            "io_uring multishot recvmsg with senders %.2f M/s (%zu datagrams); engine %.2fx "
            "recv, %.2fx recvmmsg, %.2fx recvmmsg with senders, %.2fx io_uring; io_uring "
            "%.2fx recv\n",
            o.drainRounds, o.fill,
            o.reusedList ? "refilling its last round's storage"
                         : "each round's records handed over",
            engineDrain / 1e6, engineTaken, plainRate[0] / 1e6, plainRate[1] / 1e6,
            plainRate[2] / 1e6, plainRate[3] / 1e6, plainTaken[3], engineDrain / plainRate[0],
            engineDrain / plainRate[1], engineDrain / plainRate[2], engineDrain / plainRate[3],
            plainRate[3] / plainRate[0]);
        // A ring the kernel refused (io_uring disabled) takes nothing; one that lost datagrams
        // would look faster than it is.
        if (plainTaken[3] != plainTaken[0])
            std::printf("drain: the io_uring loop took %zu datagrams, recv %zu: not comparable\n",
                        plainTaken[3], plainTaken[0]);
        if (engineDrain < 0.8e6) ok = false;
        zelk::setSocketApi(nullptr);
        zelk::setEngineTimings(zelk::EngineTimings{});
    }

    if (section("flood")) {
        zelk::clearDeviceList();
        const long rssBefore = rssKb();
        zelk::bench::SimulatorChild flooder;
        if (!flooder.start({"--devices", "0", "--flood", std::to_string(o.flood), "--send-threads",
                            std::to_string(o.threads), "--send-rate", std::to_string(o.rate)},
                           60s)) {
            std::fprintf(stderr, "net_burst_bench: zelk-devsim did not become ready\n");
            return 1;
        }
        bridge.updates = 0;
        const int finished = bridge.finished();
        const auto floodStart = Clock::now();
        zelk::startDiscoveryWorker();
        bridge.waitForFinished(finished + 1);
        const double floodPass = seconds(Clock::now() - floodStart);
        const zelk::DiscoveryPassStats stats = zelk::lastDiscoveryPassStats();
        std::printf(
            "flood: %d fresh MACs at %.2f M/s during one pass: stored %zu, counted beyond the "
            "cap %zu, list %d, UpdateDiscovery posted %d, pass %.2f s; memory %ld MB before, "
            "%ld MB after, peak %ld MB\n",
            o.flood, burstRate(flooder, 1) / 1e6, stats.stored, stats.ignoredBeyondCap,
            zelk::getDeviceCount(), bridge.updates.load(), floodPass, rssBefore / 1024,
            rssKb() / 1024, peakRssKb() / 1024);
        if (zelk::getDeviceCount() != static_cast<int>(zelk::kMaxDevices)) ok = false;
        zelk::stopDiscoveryWorker();
        flooder.stop();
    }
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    std::fflush(stdout);
    std::_Exit(ok ? 0 : 1);
}
