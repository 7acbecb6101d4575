#include "devsim/simulator_runtime.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "devsim/burst_sender.h"

namespace zelk::devsim {
namespace {

constexpr int kSocketBufferBytes = 8 * 1024 * 1024;
constexpr std::size_t kReceiveBytes = 65536;  // the largest UDP datagram fits whole
constexpr std::size_t kBatch = 256;           // datagrams per sendmmsg call
constexpr std::size_t kMaxHttpRequest = 8192;
constexpr std::int64_t kConnectionIdleNs = 10'000'000'000;
constexpr int kPausedListenerRetryMs = 100;

std::string errorText(int error) {
    return std::strerror(error);
}

sockaddr_in socketAddress(std::uint32_t ip, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ip;
    address.sin_port = htons(port);
    return address;
}

void setNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

std::string webPage(const DeviceConfig& d) {
    // The name may hold anything; only characters that cannot change the markup go out.
    std::string name;
    for (char c : d.name) {
        if (c == '\0') break;
        if (c == '<' || c == '>' || c == '&' || c == '"') {
            name += '?';
        } else {
            name += c;
        }
    }
    const std::string body =
        "<!DOCTYPE html>\n<html><head><title>" + name + "</title></head><body>\n<h1>" + name +
        "</h1>\n<p>MAC " + macString(d.mac) + "<br>IP " + ipv4String(d.ip) + "<br>Mask " +
        ipv4String(d.mask) + "<br>Gateway " + ipv4String(d.gateway) + "</p>\n</body></html>\n";
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

const char* webModeText(WebMode mode) {
    switch (mode) {
        case WebMode::Serve:
            return "serving";
        case WebMode::Refuse:
            return "refusing";
        case WebMode::NeverAnswer:
            return "never-answer";
    }
    return "?";
}

}  // namespace

SimulatorRuntime::SimulatorRuntime(DeviceSimulator& simulator, std::FILE* log)
    : m_simulator(simulator), m_log(log), m_web(simulator.devices().size()) {}

SimulatorRuntime::~SimulatorRuntime() {
    for (const WebState& web : m_web) {
        for (int fd : {web.listener, web.filler}) {
            if (fd >= 0) close(fd);
        }
    }
    for (const auto& [fd, connection] : m_connections) close(fd);
    for (int fd : {m_udp, m_signals, m_epoll}) {
        if (fd >= 0) close(fd);
    }
}

std::int64_t SimulatorRuntime::nowNs() const {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void SimulatorRuntime::logLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), m_log);
    std::fputc('\n', m_log);
}

bool SimulatorRuntime::raiseFileLimit(std::string& error) {
    // Each device with a page needs a listener (also one without an address yet, which may
    // get one), a never-answer one a second descriptor for its filler, and a few
    // connections may be open at once.
    std::size_t needed = 64;
    for (const DeviceState& device : m_simulator.devices()) {
        if (device.config.web == WebMode::Serve) needed += 1;
        if (device.config.web == WebMode::NeverAnswer) needed += 2;
    }
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed) {
        rlimit raised{needed, needed};
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) return true;
        error = "needs " + std::to_string(needed) +
                " file descriptors but the hard limit (ulimit -Hn) is " +
                std::to_string(limit.rlim_max) + "; raise it or simulate fewer devices";
        return false;
    }
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        error = "cannot raise the open-file limit to its hard limit: " + errorText(errno);
        return false;
    }
    return true;
}

bool SimulatorRuntime::openDiscoverySocket(std::string& error) {
    m_udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_udp < 0) {
        error = "cannot create the UDP socket: " + errorText(errno);
        return false;
    }
    const int on = 1;
    setsockopt(m_udp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A burst of thousands of replies must leave this process whole, and a heap of large
    // junk sent at once must all be read. The forced sizes need CAP_NET_ADMIN (root in the
    // namespace); the plain ones are capped by wmem_max and rmem_max.
    const int size = kSocketBufferBytes;
    if (setsockopt(m_udp, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0) {
        setsockopt(m_udp, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    if (setsockopt(m_udp, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
        setsockopt(m_udp, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    const sockaddr_in any = socketAddress(htonl(INADDR_ANY), kDiscoveryPort);
    if (bind(m_udp, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        error = "cannot bind UDP port " + std::to_string(kDiscoveryPort) + ": " + errorText(errno);
        return false;
    }
    // Only the requests that reach the joined interfaces: another simulator in the same
    // namespace may join the group on another adapter, and its devices are not these.
    const int off = 0;
    setsockopt(m_udp, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
    for (const std::string& local : m_simulator.run().interfaceAddresses) {
        ip_mreq membership{};
        inet_pton(AF_INET, kDiscoveryGroup, &membership.imr_multiaddr);
        std::uint32_t ip = 0;
        if (!parseIp(local, ip)) {
            error = "not an IPv4 address: " + local;
            return false;
        }
        membership.imr_interface.s_addr = ip;
        if (setsockopt(m_udp, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
            error = std::string("cannot join ") + kDiscoveryGroup + " on " + local + ": " +
                    errorText(errno);
            return false;
        }
        logLine(std::string("joined ") + kDiscoveryGroup + " interface=" + local);
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = m_udp;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_udp, &event);
    return true;
}

bool SimulatorRuntime::openWeb(std::size_t index, std::string& error) {
    const DeviceConfig& d = m_simulator.devices()[index].config;
    WebState& web = m_web[index];
    web.ip = d.ip;
    if (d.ip == 0 || d.web == WebMode::Refuse) return true;
    const std::string where = ipv4String(d.ip) + ":" + std::to_string(m_simulator.run().webPort);
    const std::string mac = macString(d.mac);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = "device " + mac + ": cannot create a socket for " + where + ": " + errorText(errno);
        return false;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = socketAddress(d.ip, m_simulator.run().webPort);
    // A never-answer listener has a queue of one, which its own filler connection takes;
    // the kernel then drops every further SYN, so a client's connect neither completes
    // nor fails.
    const int backlog = d.web == WebMode::NeverAnswer ? 0 : 128;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, backlog) != 0) {
        error = "device " + mac + ": cannot listen on " + where + ": " + errorText(errno);
        close(fd);
        return false;
    }
    web.listener = fd;
    if (d.web == WebMode::NeverAnswer) {
        web.filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (web.filler < 0 || (connect(web.filler, reinterpret_cast<const sockaddr*>(&address),
                                       sizeof address) != 0 &&
                               errno != EINPROGRESS)) {
            error =
                "device " + mac + ": cannot fill the queue of " + where + ": " + errorText(errno);
            closeWeb(index);
            return false;
        }
        logLine("web device=" + mac + " never-answer=" + where);
        return true;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
    m_listenerDevice[fd] = index;
    logLine("web device=" + mac + " listening=" + where);
    return true;
}

void SimulatorRuntime::closeWeb(std::size_t index) {
    WebState& web = m_web[index];
    if (web.listener >= 0) {
        m_listenerDevice.erase(web.listener);
        close(web.listener);  // also leaves the epoll set
        logLine("web device=" + macString(m_simulator.devices()[index].config.mac) +
                " closed=" + ipv4String(web.ip) + ":" + std::to_string(m_simulator.run().webPort));
    }
    if (web.filler >= 0) close(web.filler);
    web.listener = web.filler = -1;
}

bool SimulatorRuntime::setUp(std::string& error) {
    if (!raiseFileLimit(error)) return false;
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0) {
        error = "cannot create the event loop: " + errorText(errno);
        return false;
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    m_signals = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = m_signals;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_signals, &event);
    event.data.fd = STDIN_FILENO;
    // Standard input carries the control commands when it is a pipe (as from the tests). A
    // terminal is left alone: reading it from the background would stop the process.
    struct stat input {};
    m_stdinOpen = fstat(STDIN_FILENO, &input) == 0 &&
                  (S_ISFIFO(input.st_mode) || S_ISSOCK(input.st_mode)) &&
                  epoll_ctl(m_epoll, EPOLL_CTL_ADD, STDIN_FILENO, &event) == 0;
    if (m_stdinOpen) setNonBlocking(STDIN_FILENO);

    if (!openDiscoverySocket(error)) return false;
    for (std::size_t i = 0; i < m_web.size(); ++i) {
        if (!openWeb(i, error)) return false;
    }
    return true;
}

void SimulatorRuntime::receiveDatagrams() {
    static std::uint8_t buffer[kReceiveBytes];
    for (int n = 0; n < 1024; ++n) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = recvfrom(m_udp, buffer, sizeof buffer, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) return;
        const Endpoint sender{from.sin_addr.s_addr, ntohs(from.sin_port)};
        HandleResult result = m_simulator.handle(
            std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(got)), sender);
        logLine(result.logLine);
        for (const AddressChange& change : result.changes) {
            const DeviceConfig& d = m_simulator.devices()[change.device].config;
            logLine("address device=" + macString(d.mac) + " old=" + ipv4String(change.oldIp) +
                    " ip=" + ipv4String(d.ip) + " mask=" + ipv4String(d.mask) +
                    " gw=" + ipv4String(d.gateway));
            closeWeb(change.device);
            std::string error;
            if (!openWeb(change.device, error)) logLine("error " + error);
        }
        const std::int64_t now = nowNs();
        const RunConfig& run = m_simulator.run();
        if (result.discoveryRequest && run.chatter != Chatter::None) {
            if (!m_chatterTo) m_chatterDueNs = now + std::int64_t{run.chatterEveryMs} * 1'000'000;
            m_chatterTo = sender;
        }
        if (result.discoveryRequest && (run.sendThreads > 0 || run.floodReplies > 0)) {
            sendAtOnce(sender, std::move(result.sends));
            continue;
        }
        for (OutgoingDatagram& out : result.sends) {
            m_queue.push({now + out.delayUs * 1000, m_sequence++, std::move(out)});
        }
    }
}

void SimulatorRuntime::sendAtOnce(const Endpoint& to, std::vector<OutgoingDatagram> sends) {
    const RunConfig& run = m_simulator.run();
    std::vector<std::vector<std::uint8_t>> datagrams;
    datagrams.reserve(sends.size() + static_cast<std::size_t>(run.floodReplies));
    for (OutgoingDatagram& out : sends) datagrams.push_back(std::move(out.bytes));
    for (int n = 0; n < run.floodReplies; ++n)
        datagrams.push_back(DeviceSimulator::freshReply(m_freshCount++));
    // Built before the clock starts: the figure is the kernel's pace, not the building.
    const BurstFigures figures =
        sendBurst(to, datagrams, std::max(1, run.sendThreads), double(run.sendRate));
    if (!figures.error.empty()) logLine("error " + figures.error);
    char rate[64];
    std::snprintf(rate, sizeof rate, " seconds=%.6f rate=%.0f", figures.seconds,
                  figures.seconds > 0 ? double(figures.sent) / figures.seconds : 0.0);
    logLine("burst to=" + formatEndpoint(to) + " sent=" + std::to_string(figures.sent) +
            " failed=" + std::to_string(figures.failed) +
            " threads=" + std::to_string(std::max(1, run.sendThreads)) + rate);
}

void SimulatorRuntime::sendChatter() {
    const RunConfig& run = m_simulator.run();
    std::vector<std::vector<std::uint8_t>> datagrams;
    for (int n = 0; n < run.chatterBatch; ++n) {
        if (run.chatter == Chatter::Junk) {
            datagrams.push_back({'Z', 'E', 'L', 'K'});
        } else {
            datagrams.push_back(DeviceSimulator::freshReply(m_freshCount++));
        }
    }
    const BurstFigures figures = sendBurst(*m_chatterTo, datagrams, 1);
    logLine("chatter to=" + formatEndpoint(*m_chatterTo) + " kind=" +
            nameOf(kChatterNames, run.chatter) + " sent=" + std::to_string(figures.sent));
}

void SimulatorRuntime::sendDue() {
    const std::int64_t now = nowNs();
    std::vector<Scheduled> due;
    while (!m_queue.empty() && m_queue.top().dueNs <= now && due.size() < kBatch) {
        due.push_back(std::move(const_cast<Scheduled&>(m_queue.top())));
        m_queue.pop();
    }
    if (due.empty()) return;
    std::vector<sockaddr_in> addresses(due.size());
    std::vector<iovec> parts(due.size());
    std::vector<mmsghdr> messages(due.size());
    for (std::size_t i = 0; i < due.size(); ++i) {
        OutgoingDatagram& d = due[i].datagram;
        addresses[i] = socketAddress(d.to.ip, d.to.port);
        parts[i] = {d.bytes.data(), d.bytes.size()};
        messages[i] = {};
        messages[i].msg_hdr.msg_name = &addresses[i];
        messages[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    std::size_t sent = 0;
    int retries = 0;
    while (sent < due.size()) {
        // The socket blocks while its send buffer is full, so nothing is dropped here.
        const int n = sendmmsg(m_udp, &messages[sent], static_cast<unsigned>(due.size() - sent), 0);
        if (n > 0) {
            for (std::size_t i = sent; i < sent + static_cast<std::size_t>(n); ++i) {
                const OutgoingDatagram& d = due[i].datagram;
                logLine("send " + formatEndpoint(d.to) + " " + d.description + " length=" +
                        std::to_string(d.bytes.size()) + " bytes=" + hexMasked(d.bytes));
            }
            sent += static_cast<std::size_t>(n);
            retries = 0;
            continue;
        }
        const int error = errno;
        if ((error == ENOBUFS || error == EAGAIN || error == EINTR) && retries++ < 100) {
            usleep(1000);
            continue;
        }
        const OutgoingDatagram& d = due[sent].datagram;
        logLine("send-failed " + formatEndpoint(d.to) + " " + d.description +
                " error=" + errorText(error));
        ++sent;
    }
}

void SimulatorRuntime::acceptConnections(int listener) {
    const std::size_t device = m_listenerDevice.at(listener);
    for (;;) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
            // The pending connection stays queued; watching the listener meanwhile would
            // only spin the loop.
            logLine("error cannot accept a connection: " + errorText(errno));
            epoll_ctl(m_epoll, EPOLL_CTL_DEL, listener, nullptr);
            m_pausedListeners.push_back(listener);
            m_resumeNs = nowNs() + std::int64_t{kPausedListenerRetryMs} * 1'000'000;
            return;
        }
        if (fd < 0) return;
        logLine("web device=" + macString(m_simulator.devices()[device].config.mac) +
                " connection from=" + formatEndpoint({peer.sin_addr.s_addr, ntohs(peer.sin_port)}));
        m_connections[fd] = {device, {}, nowNs() + kConnectionIdleNs};
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.fd = fd;
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
    }
}

void SimulatorRuntime::serveConnection(int fd) {
    Connection& connection = m_connections.at(fd);
    char buffer[2048];
    bool ended = false;
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            connection.request.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    const bool complete = connection.request.find("\r\n\r\n") != std::string::npos ||
                          connection.request.find("\n\n") != std::string::npos ||
                          connection.request.size() > kMaxHttpRequest;
    if (!complete && !ended) return;
    if (complete) {
        const std::string page = webPage(m_simulator.devices()[connection.device].config);
        // The page is small enough for the socket buffer of a fresh connection.
        [[maybe_unused]] const ssize_t written = write(fd, page.data(), page.size());
    }
    closeConnection(fd);
}

void SimulatorRuntime::closeConnection(int fd) {
    m_connections.erase(fd);
    close(fd);
}

int SimulatorRuntime::sweepConnections() {
    const std::int64_t now = nowNs();
    std::int64_t next = -1;
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (it->second.deadlineNs <= now) {
            close(it->first);
            it = m_connections.erase(it);
            continue;
        }
        if (next < 0 || it->second.deadlineNs < next) next = it->second.deadlineNs;
        ++it;
    }
    int waitMs = next < 0 ? -1 : static_cast<int>((next - now + 999'999) / 1'000'000);
    if (m_pausedListeners.empty()) return waitMs;
    if (now < m_resumeNs) {
        const int resumeMs = static_cast<int>((m_resumeNs - now + 999'999) / 1'000'000);
        return waitMs < 0 || resumeMs < waitMs ? resumeMs : waitMs;
    }
    for (int listener : m_pausedListeners) {
        // A listener closed meanwhile (its device moved) is no longer in the map.
        if (!m_listenerDevice.count(listener)) continue;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = listener;
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, listener, &event);
    }
    m_pausedListeners.clear();
    return waitMs;
}

void SimulatorRuntime::readCommands() {
    char buffer[1024];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got > 0) {
            m_commandBuffer.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            epoll_ctl(m_epoll, EPOLL_CTL_DEL, STDIN_FILENO, nullptr);
            m_stdinOpen = false;
        }
        break;
    }
    std::size_t end;
    while ((end = m_commandBuffer.find('\n')) != std::string::npos) {
        std::string command = m_commandBuffer.substr(0, end);
        m_commandBuffer.erase(0, end + 1);
        if (!command.empty() && command.back() == '\r') command.pop_back();
        if (command == "dump") {
            dumpState();
        } else if (!command.empty()) {
            logLine("error unknown command (try \"dump\")");
        }
    }
    if (m_commandBuffer.size() > 4096) m_commandBuffer.clear();
}

void SimulatorRuntime::dumpState() {
    // Whatever arrived before the command is handled first, and what is due is sent, so a
    // test can use the dump as a barrier for the log.
    receiveDatagrams();
    while (!m_queue.empty() && m_queue.top().dueNs <= nowNs()) sendDue();
    const auto& devices = m_simulator.devices();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const DeviceConfig& d = devices[i].config;
        const char* web = d.ip == 0 ? "none" : webModeText(d.web);
        std::string line = "state mac=" + macString(d.mac) + " ip=" + ipv4String(d.ip) +
                           " mask=" + ipv4String(d.mask) + " gw=" + ipv4String(d.gateway) +
                           " web=" + web;
        if (devices[i].pending) line += " pending=" + ipv4String(devices[i].pending->ip);
        logLine(line);
    }
    logLine("end-of-state");
}

int SimulatorRuntime::run() {
    logLine("ready");
    std::fflush(m_log);
    epoll_event events[64];
    for (;;) {
        int timeoutMs = sweepConnections();
        const auto nextAt = [&](std::int64_t dueNs) {
            const std::int64_t wait = dueNs - nowNs();
            const int dueMs = wait <= 0 ? 0 : static_cast<int>((wait + 999'999) / 1'000'000);
            if (timeoutMs < 0 || dueMs < timeoutMs) timeoutMs = dueMs;
        };
        if (!m_queue.empty()) nextAt(m_queue.top().dueNs);
        if (m_chatterTo) nextAt(m_chatterDueNs);
        const int n = epoll_wait(m_epoll, events, 64, timeoutMs);
        if (n < 0 && errno != EINTR) {
            logLine("error event loop: " + errorText(errno));
            std::fflush(m_log);
            return 1;
        }
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == m_signals) {
                signalfd_siginfo info{};
                [[maybe_unused]] const ssize_t got = read(m_signals, &info, sizeof info);
                logLine("stopping signal=" + std::to_string(info.ssi_signo));
                std::fflush(m_log);
                return 0;
            }
            if (fd == m_udp) {
                receiveDatagrams();
            } else if (fd == STDIN_FILENO) {
                readCommands();
            } else if (m_listenerDevice.count(fd)) {
                acceptConnections(fd);
            } else if (m_connections.count(fd)) {
                serveConnection(fd);
            }
        }
        // Sends are taken in batches so that a burst does not starve requests and signals.
        sendDue();
        if (m_chatterTo && nowNs() >= m_chatterDueNs) {
            sendChatter();
            m_chatterDueNs += std::int64_t{m_simulator.run().chatterEveryMs} * 1'000'000;
        }
        std::fflush(m_log);
    }
}

}  // namespace zelk::devsim
