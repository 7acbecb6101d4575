// `zelkctl list --format json` against N simulated devices that all answer within a burst:
// whether every device is printed, and how long after the last reply reached this host the
// program has ended (its output written). The replies are watched on lo with a packet
// socket and the kernel's receive times, so the figure does not depend on when the
// simulator flushes its log. Exits non-zero when a target is missed. Run it inside
// scripts/netns-run.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

struct Options {
    int devices = 10000;
    int burstMs = 100;
    int replyBytes = 600;
    int runs = 5;
    double target = 1.2;  // seconds from the last reply to the program's end
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--devices") options.devices = std::atoi(argv[i + 1]);
        if (flag == "--burst-ms") options.burstMs = std::atoi(argv[i + 1]);
        if (flag == "--reply-bytes") options.replyBytes = std::atoi(argv[i + 1]);
        if (flag == "--runs") options.runs = std::atoi(argv[i + 1]);
    }
    return options;
}

double realtimeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

pid_t spawn(const std::vector<std::string>& args, const char* stdoutPath) {
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutPath)
        posix_spawn_file_actions_addopen(&actions, 1, stdoutPath, O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Every UDP datagram from port 2362 that lo delivers, with the kernel's receive time.
class ReplyWatcher {
  public:
    bool open() {
        m_fd = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
        if (m_fd < 0) return false;
        sockaddr_ll where{};
        where.sll_family = AF_PACKET;
        where.sll_protocol = htons(ETH_P_IP);
        where.sll_ifindex = static_cast<int>(if_nametoindex("lo"));
        const int on = 1, size = 64 << 20;
        setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
        return bind(m_fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
    }
    void start() {
        m_replies = 0;
        m_last = 0;
        m_stop = false;
        m_thread = std::thread([this] { drain(); });
    }
    void stop() {
        m_stop = true;
        m_thread.join();
    }
    int replies() const { return m_replies; }
    double lastReply() const { return m_last; }

  private:
    void drain() {
        std::vector<unsigned char> packet(65536);
        char control[256];
        for (;;) {
            pollfd wait{m_fd, POLLIN, 0};
            if (poll(&wait, 1, 50) <= 0) {
                if (m_stop) return;
                continue;
            }
            iovec io{packet.data(), packet.size()};
            sockaddr_ll from{};
            msghdr message{};
            message.msg_name = &from;
            message.msg_namelen = sizeof from;
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const ssize_t length = recvmsg(m_fd, &message, 0);
            if (length < static_cast<ssize_t>(sizeof(iphdr) + sizeof(udphdr))) continue;
            if (from.sll_pkttype == PACKET_OUTGOING) continue;  // lo shows each packet twice
            const auto* ip = reinterpret_cast<const iphdr*>(packet.data());
            if (ip->protocol != IPPROTO_UDP) continue;
            const auto* udp = reinterpret_cast<const udphdr*>(packet.data() + ip->ihl * 4);
            if (ntohs(udp->source) != 2362) continue;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec at{};
                    std::memcpy(&at, CMSG_DATA(c), sizeof at);
                    m_last = double(at.tv_sec) + double(at.tv_nsec) / 1e9;
                }
            }
            ++m_replies;
        }
    }

    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    int m_replies = 0;
    double m_last = 0;
};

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

    const std::string log = "/tmp/zelkctl-bench-devsim.log", out = "/tmp/zelkctl-bench-out.json";
    const pid_t simulator = spawn({ZELK_DEVSIM_PATH, "--devices", std::to_string(options.devices),
                                   "--burst-ms", std::to_string(options.burstMs), "--web", "refuse",
                                   "--pad-to", std::to_string(options.replyBytes), "--log", log},
                                  nullptr);
    bool ready = false;
    for (int i = 0; i < 600 && !ready && simulator > 0; ++i) {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) ready = ready || line == "ready";
        if (!ready) std::this_thread::sleep_for(50ms);
    }
    if (!ready) {
        std::fprintf(stderr, "zelkctl_list_bench: zelk-devsim did not become ready\n");
        return 1;
    }

    std::printf(
        "zelkctl list --format json: %d devices answering with %d-byte replies within "
        "%d ms, %d runs\n",
        options.devices, options.replyBytes, options.burstMs, options.runs);
    bool ok = true;
    std::vector<double> tails;
    for (int run = 1; run <= options.runs; ++run) {
        watcher.start();
        const double started = realtimeNow();
        const pid_t program = spawn({ZELKCTL_PATH, "list", "--format", "json"}, out.c_str());
        int status = -1;
        waitpid(program, &status, 0);
        const double ended = realtimeNow();
        std::this_thread::sleep_for(100ms);  // the watcher's last packets
        watcher.stop();

        std::ifstream in(out);
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        std::set<std::string> macs;
        std::size_t printed = 0;
        try {
            for (const auto& device : nlohmann::json::parse(text)) {
                macs.insert(device.at("mac").get<std::string>());
                ++printed;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "  run %d: the output is not the expected JSON: %s\n", run,
                         e.what());
        }
        const double tail = ended - watcher.lastReply();
        tails.push_back(tail);
        std::printf(
            "  run %d: exit %d, printed %zu devices (%zu distinct) of %d, %d replies seen, "
            "run %.3f s, ended %.3f s after the last reply\n",
            run, WIFEXITED(status) ? WEXITSTATUS(status) : -1, printed, macs.size(),
            options.devices, watcher.replies(), ended - started, tail);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            macs.size() != std::size_t(options.devices) || printed != macs.size() ||
            tail > options.target)
            ok = false;
    }
    std::sort(tails.begin(), tails.end());
    std::printf("  after the last reply: median %.3f s, worst %.3f s (target %.1f s)\n",
                tails[tails.size() / 2], tails.back(), options.target);

    kill(simulator, SIGTERM);
    waitpid(simulator, nullptr, 0);
    unlink(log.c_str());
    unlink(out.c_str());
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    return ok ? 0 : 1;
}
