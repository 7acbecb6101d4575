/*
 * Gives each simulated device its own HTTP listener and answers any request there with a small
 * page of that device's network settings. openWeb registers a listener with epoll and maps its
 * descriptor to the device index; acceptConnections turns queued clients into entries of
 * m_connections, and serveConnection gathers the request, replies and closes. sweepConnections
 * drops connections past their deadline, re-arms paused listeners and returns how many
 * milliseconds may pass before it has work again. The descriptor is the key of both maps, so an
 * entry has to go when its descriptor is closed.
 */
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "devsim/error_text.h"
#include "devsim/simulator_runtime.h"
#include "protocol/socket_address.h"

namespace zelk::devsim {
namespace {

constexpr std::size_t kMaxHttpRequest = 8192;
// Ten seconds, counted from accept; later reads don't extend it.
constexpr std::int64_t kConnectionIdleNs = 10'000'000'000;
constexpr int kPausedListenerRetryMs = 100;

// Builds the whole response, body first because Content-Length needs its size in bytes. The name
// ends at its first NUL, and each markup character becomes a question mark: "A<b>" goes out as
// "A?b?".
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

}  // namespace

// Precondition: the device has no open sockets, since web.listener and web.filler are overwritten
// without being closed; call closeWeb first. A device without an address, or one that refuses,
// succeeds with no listener.
bool SimulatorRuntime::openWeb(std::size_t index, std::string& error) {
    const DeviceConfig& d = m_simulator.devices()[index].config;
    WebState& web = m_web[index];
    // Kept apart from the config so that closeWeb can still log the address that was bound after
    // the config has changed.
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
    // Stored before the filler is made, so that closeWeb can release both descriptors if that step
    // fails.
    web.listener = fd;
    if (d.web == WebMode::NeverAnswer) {
        web.filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        // The socket is non-blocking, so EINPROGRESS is a normal result here.
        if (web.filler < 0 || (connect(web.filler, reinterpret_cast<const sockaddr*>(&address),
                                       sizeof address) != 0 &&
                               errno != EINPROGRESS)) {
            error =
                "device " + mac + ": cannot fill the queue of " + where + ": " + errorText(errno);
            closeWeb(index);
            return false;
        }
        // This listener stays out of epoll and m_listenerDevice: accepting the filler would free
        // the queue slot it has to hold.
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

// Connections already accepted stay open until answered or expired. Resetting both descriptors to
// -1 makes a repeated call do nothing.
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
            // One resume time serves all paused listeners, so a later pause moves it back for the
            // earlier ones too.
            m_resumeNs = nowNs() + std::int64_t{kPausedListenerRetryMs} * 1'000'000;
            return;
        }
        // Usually the queue is empty. After another error, level-triggered epoll reports the
        // listener again if clients still wait.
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

// Reads until the socket has no more data; a partial request stays in the connection for the next
// call. The request is never parsed, so every method and path gets the same page.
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
    // A blank line ends the headers, with bare newlines accepted too. Passing the size limit also
    // counts as complete, which stops the buffer from growing across calls.
    const bool complete = connection.request.find("\r\n\r\n") != std::string::npos ||
                          connection.request.find("\n\n") != std::string::npos ||
                          connection.request.size() > kMaxHttpRequest;
    // A peer that shuts down its sending side after a full request still gets the page; one that
    // ends earlier is closed without a reply.
    if (!complete && !ended) return;
    if (complete) {
        const std::string page = webPage(m_simulator.devices()[connection.device].config);
        // The page is small enough for the socket buffer of a fresh connection.
        [[maybe_unused]] const ssize_t written = write(fd, page.data(), page.size());
    }
    closeConnection(fd);
}

// Invalidates any reference to the entry, such as the one serveConnection holds, so it must come
// last there.
void SimulatorRuntime::closeConnection(int fd) {
    m_connections.erase(fd);
    close(fd);
}

// Returns the wait until the nearest deadline or listener retry, or -1 if neither is pending.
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
    // Rounded up: 2,500,000 ns left gives 3 ms. Rounding down would wake the caller before the
    // deadline, and the last fraction would become a wait of 0.
    int waitMs = next < 0 ? -1 : static_cast<int>((next - now + 999'999) / 1'000'000);
    if (m_pausedListeners.empty()) return waitMs;
    if (now < m_resumeNs) {
        const int resumeMs = static_cast<int>((m_resumeNs - now + 999'999) / 1'000'000);
        return waitMs < 0 || resumeMs < waitMs ? resumeMs : waitMs;
    }
    // Clients still queued are reported as soon as the listener is added back; if descriptors are
    // still short, acceptConnections pauses it again.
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

}  // namespace zelk::devsim
