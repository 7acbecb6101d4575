// What a wake-up after a pause costs on this machine, beside the same work done back to back:
// the processor time of one refused loopback connection attempt (connect, poll, connect, as
// the probe makes it) and of a fixed loop of arithmetic, each timed on the thread's own clock.
// A core that clocks down while idle would slow the loop after a pause as much as the attempt;
// caches emptied while the core slept slow the attempt (much kernel code and data) but hardly
// the loop (a few instructions). --awake repeats the paused runs with a spinning thread of the
// lowest priority on the same core, so that the core never idles (a diagnosis only: it burns
// the core). Run it pinned, inside scripts/netns-run (nothing listens on 127.1.0.3:80 there):
//   taskset -c 14 scripts/netns-run -- build/bench/bench/zelk_bench_wake_cost [--samples N]
#include <arpa/inet.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

double clockMicroseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

void sleepMilliseconds(int ms) {
    const timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

// One attempt on a socket whose last connection was refused (the probe's way of reusing it).
bool refusedAttempt(int socket, const sockaddr_in& target) {
    const auto* address = reinterpret_cast<const sockaddr*>(&target);
    int result = connect(socket, address, sizeof target);
    if (result < 0 && errno == EINPROGRESS) {
        pollfd entry{socket, POLLOUT, 0};
        poll(&entry, 1, 1000);
        result = connect(socket, address, sizeof target);
    }
    return result < 0 && errno == ECONNREFUSED;
}

std::uint64_t arithmetic() {
    std::uint64_t x = 1;
    for (int i = 0; i < 20000; ++i) x = x * 6364136223846793005u + 1442695040888963407u;
    return x;
}

struct Figures {
    std::vector<double> work;  // µs of the thread's time around the work
    double processPerSample = 0;
};

template <typename Work>
Figures measure(int samples, int pauseMs, Work work) {
    Figures figures;
    const double processStart = clockMicroseconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < samples; ++i) {
        if (pauseMs > 0) sleepMilliseconds(pauseMs);
        const double before = clockMicroseconds(CLOCK_THREAD_CPUTIME_ID);
        work();
        figures.work.push_back(clockMicroseconds(CLOCK_THREAD_CPUTIME_ID) - before);
    }
    figures.processPerSample =
        (clockMicroseconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) / samples;
    return figures;
}

void report(const char* what, Figures figures, bool withProcess) {
    std::sort(figures.work.begin(), figures.work.end());
    const auto& w = figures.work;
    std::printf("%-52s %7.1f %7.1f %7.1f us", what, w.front(), w[w.size() / 2], w.back());
    if (withProcess)
        std::printf("   process %7.1f us a sample (the sleep and wake included)",
                    figures.processPerSample);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("ZELK_IN_NETNS")) {
        std::fprintf(stderr, "run it inside scripts/netns-run: it connects to 127.1.0.3\n");
        return 2;
    }
    int samples = 40;
    bool awake = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--awake")) awake = true;
        if (!std::strcmp(argv[i], "--samples") && i + 1 < argc) samples = std::atoi(argv[++i]);
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(80);
    inet_pton(AF_INET, "127.1.0.3", &target.sin_addr);
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0 || !refusedAttempt(socket, target)) {
        std::fprintf(stderr, "127.1.0.3:80 does not refuse: %s\n", std::strerror(errno));
        return 1;
    }
    std::atomic<std::uint64_t> sink{0};
    const auto attempt = [&] {
        if (!refusedAttempt(socket, target)) std::abort();
    };
    const auto loop = [&] { sink += arithmetic(); };

    std::printf("%-52s %7s %7s %7s\n", "processor time of one ... (min median max)", "min",
                "median", "max");
    report("refused connect, back to back", measure(samples * 50, 0, attempt), true);
    report("refused connect, each after a 300 ms pause", measure(samples, 300, attempt), true);
    report("arithmetic loop, back to back", measure(samples * 50, 0, loop), true);
    report("arithmetic loop, each after a 300 ms pause", measure(samples, 300, loop), true);

    if (awake) {
        std::atomic<bool> stop{false};
        std::thread spinner([&] {
            const sched_param lowest{0};
            pthread_setschedparam(pthread_self(), SCHED_IDLE, &lowest);
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
        cpu_set_t here;
        CPU_ZERO(&here);
        CPU_SET(sched_getcpu(), &here);
        sched_setaffinity(0, sizeof here, &here);
        pthread_setaffinity_np(spinner.native_handle(), sizeof here, &here);
        report("refused connect, after a pause, core kept awake", measure(samples, 300, attempt),
               false);
        report("arithmetic loop, after a pause, core kept awake", measure(samples, 300, loop),
               false);
        stop = true;
        spinner.join();
    }
    close(socket);
    return sink.load() == 42 ? 3 : 0;  // keeps the loop's result alive
}
