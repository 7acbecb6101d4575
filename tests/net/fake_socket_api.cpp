/*
 * Answers socket calls from scripted state, with failures given as -1 and errno. Its clock, m_now,
 * moves only in pollFds and sleepFor. Datagrams wait in a queue sorted by arrival: a poll advances
 * the clock to the first one due within its timeout, and receiveBatch then takes what is due. For
 * TCP, connectTo stores the state of an attempt by descriptor, and a later connect or a read of
 * SO_ERROR reports it and moves it on. One recursive lock guards the records, so a test can read
 * them while the engine runs.
 */
#include "fake_socket_api.h"

#include <algorithm>
#include <cstring>

namespace zelk::test {

using Clock = SocketApi::Clock;

// The index is compared with a counter that pollFds advances on every call, so an index already
// passed never fires.
void FakeSocketApi::failPoll(int pollIndex, int error) {
    std::lock_guard lock(m_lock);
    m_pollFailures[pollIndex] = error;
}

// Adds to the errors still waiting. Each receive takes one, ahead of any datagram that is due.
void FakeSocketApi::failReceives(std::vector<int> errnos) {
    std::lock_guard lock(m_lock);
    m_receiveFailures.insert(m_receiveFailures.end(), errnos.begin(), errnos.end());
}

void FakeSocketApi::deliverIn(Clock::duration delay, std::vector<std::uint8_t> bytes,
                              std::uint32_t source) {
    std::lock_guard lock(m_lock);
    Datagram datagram{m_now + delay, std::move(bytes), source};
    // upper_bound puts the new datagram behind those with the same time, so equal arrivals keep
    // the order in which they were scripted. With 10, 20, 20 queued, another 20 goes last.
    auto where = std::upper_bound(m_inbound.begin(), m_inbound.end(), datagram.at,
                                  [](Clock::duration at, const Datagram& d) { return at < d.at; });
    m_inbound.insert(where, std::move(datagram));
}

void FakeSocketApi::onSend(std::function<void(const Sent&)> hook) {
    std::lock_guard lock(m_lock);
    m_onSend = std::move(hook);
}

std::vector<FakeSocketApi::Sent> FakeSocketApi::sent() const {
    std::lock_guard lock(m_lock);
    return m_sent;
}

std::vector<FakeSocketApi::Option> FakeSocketApi::options() const {
    std::lock_guard lock(m_lock);
    return m_options;
}

std::vector<sockaddr_in> FakeSocketApi::binds() const {
    std::lock_guard lock(m_lock);
    return m_binds;
}

std::vector<Clock::duration> FakeSocketApi::pollTimeoutsSeen() const {
    std::lock_guard lock(m_lock);
    return m_pollTimeouts;
}

int FakeSocketApi::socketsOpened() const {
    std::lock_guard lock(m_lock);
    return m_opened;
}

std::set<int> FakeSocketApi::socketsOpen() const {
    std::lock_guard lock(m_lock);
    return m_open;
}

int FakeSocketApi::connectAttempts() const {
    std::lock_guard lock(m_lock);
    return m_connects;
}

Clock::duration FakeSocketApi::elapsed() const {
    std::lock_guard lock(m_lock);
    return m_now;
}

int FakeSocketApi::startup() {
    return startupResult;
}

int FakeSocketApi::openSocket(int) {
    std::lock_guard lock(m_lock);
    // A failed open returns before the count, so socketsOpened() tells successful opens only.
    if (openErrno != 0) {
        errno = openErrno;
        return -1;
    }
    ++m_opened;
    m_open.insert(m_nextFd);
    // Numbers rise from 100 and are not reused after a close, so a test can tell a new socket from
    // an old one.
    return m_nextFd++;
}

int FakeSocketApi::closeSocket(int fd) {
    std::lock_guard lock(m_lock);
    // erase() returns 0 for a descriptor that was never opened or is already closed, so a double
    // close fails with EBADF.
    if (m_open.erase(fd) == 0) {
        errno = EBADF;
        return -1;
    }
    m_connection.erase(fd);
    return 0;
}

int FakeSocketApi::setOption(int fd, int level, int name, const void* value, socklen_t size) {
    std::lock_guard lock(m_lock);
    const auto* bytes = static_cast<const std::uint8_t*>(value);
    // Recorded before the failure check, so refused options are seen as well. The bytes are copied
    // because the caller's buffer need not outlive the call.
    m_options.push_back({fd, level, name, {bytes, bytes + size}});
    if (auto failing = failingOptions.find(name); failing != failingOptions.end()) {
        errno = failing->second;
        return -1;
    }
    return 0;
}

int FakeSocketApi::getOption(int fd, int level, int name, void* value, socklen_t* size) {
    std::lock_guard lock(m_lock);
    if (level != SOL_SOCKET || name != SO_ERROR || *size < sizeof(int)) {
        errno = ENOPROTOOPT;
        return -1;
    }
    // Stays 0, meaning no error, for a socket with no attempt or with one still under way.
    int error = 0;
    if (m_connection.count(fd) && m_connection[fd] == Connection::Refused) {
        // As Linux: the error is read once, and the socket stays "connecting".
        error = ECONNREFUSED;
        m_connection[fd] = Connection::ErrorRead;
    }
    std::memcpy(value, &error, sizeof error);
    *size = sizeof error;
    return 0;
}

int FakeSocketApi::bindTo(int, const sockaddr_in& address) {
    std::lock_guard lock(m_lock);
    m_binds.push_back(address);
    if (bindErrno != 0) {
        errno = bindErrno;
        return -1;
    }
    return 0;
}

int FakeSocketApi::connectTo(int fd, const sockaddr_in&) {
    std::lock_guard lock(m_lock);
    // A connect on a socket whose attempt is under way or over reports that attempt (and,
    // when it failed, makes the socket unconnected again), as Linux does.
    const auto failWith = [](int error) {
        errno = error;
        return -1;
    };
    switch (m_connection.count(fd) ? m_connection[fd] : Connection::None) {
        case Connection::None:
            break;
        case Connection::Pending:
            return failWith(EALREADY);
        case Connection::Refused:
            m_connection.erase(fd);
            return failWith(ECONNREFUSED);
        case Connection::ErrorRead:
            m_connection.erase(fd);
            return failWith(ECONNABORTED);
        case Connection::Completed:
            m_connection[fd] = Connection::Connected;
            return 0;
        case Connection::Connected:
            return failWith(EISCONN);
    }
    // Reached only for a fresh attempt; connects that merely report an earlier one have returned
    // above.
    ++m_connects;
    switch (peer) {
        case Peer::RefusesAtOnce:
            // Nothing is stored for this peer, so the next connect on the same socket counts as a
            // new attempt.
            return failWith(ECONNREFUSED);
        case Peer::Refuses:
            m_connection[fd] = Connection::Refused;
            break;
        case Peer::Accepts:
            m_connection[fd] = Connection::Completed;
            break;
        case Peer::Silent:
            m_connection[fd] = Connection::Pending;
            break;
    }
    // Even an accepting peer first reports a connect under way. With Peer::Accepts, three connects
    // in a row give EINPROGRESS, then 0, then EISCONN.
    return failWith(EINPROGRESS);
}

ssize_t FakeSocketApi::sendTo(int fd, const void* data, std::size_t size, const sockaddr_in& to) {
    Sent sent;
    std::function<void(const Sent&)> hook;
    {
        std::lock_guard lock(m_lock);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        sent = Sent{fd, {bytes, bytes + size}, to, m_now};
        m_sent.push_back(sent);
        hook = m_onSend;
    }
    // Called on a copy and outside the lock, because a hook may block: one held in a wait would
    // otherwise stop other threads from reading the records.
    if (hook) hook(sent);
    return static_cast<ssize_t>(size);
}

ssize_t FakeSocketApi::receiveFrom(void* data, std::size_t size, std::uint32_t& source) {
    std::lock_guard lock(m_lock);
    if (!m_receiveFailures.empty()) {
        errno = m_receiveFailures.front();
        m_receiveFailures.pop_front();
        return -1;
    }
    // The queue is sorted by time, so if its front is not due yet, nothing is.
    if (m_inbound.empty() || m_inbound.front().at > m_now) {
        errno = EAGAIN;
        return -1;
    }
    // Like a UDP receive: the datagram is consumed whole, what does not fit is lost.
    const Datagram datagram = std::move(m_inbound.front());
    m_inbound.pop_front();
    const std::size_t copied = std::min(size, datagram.bytes.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for 0
    // bytes. An empty datagram is still a success, with length 0.
    if (copied > 0) std::memcpy(data, datagram.bytes.data(), copied);
    source = datagram.source;
    return static_cast<ssize_t>(copied);
}

int FakeSocketApi::receiveBatch(int, ReceiveSlot* slots, unsigned count) {
    std::lock_guard lock(m_lock);
    unsigned taken = 0;
    while (taken < count) {
        // Takes m_lock a second time on this thread, which is why the mutex is recursive. Scripted
        // errors come before datagrams, so a failure after a success here can only be EAGAIN.
        const ssize_t got = receiveFrom(slots[taken].data, slots[taken].size, slots[taken].source);
        if (got < 0) break;
        slots[taken++].length = static_cast<std::size_t>(got);
    }
    // A failure is reported as the kernel does: only when it is met first.
    return taken > 0 ? static_cast<int>(taken) : -1;
}

std::size_t FakeSocketApi::queued() const {
    std::lock_guard lock(m_lock);
    return static_cast<std::size_t>(std::count_if(
        m_inbound.begin(), m_inbound.end(), [&](const Datagram& d) { return d.at <= m_now; }));
}

int FakeSocketApi::pollFds(pollfd* fds, nfds_t count, int timeoutMs) {
    std::lock_guard lock(m_lock);
    const Clock::duration timeout = std::chrono::milliseconds(timeoutMs);
    m_pollTimeouts.push_back(timeout);
    if (auto failing = m_pollFailures.find(m_polls++); failing != m_pollFailures.end()) {
        // An interrupted poll of 100 ms moves the clock by 50 ms; other scripted errors leave it
        // where it is.
        if (failing->second == EINTR) m_now += timeout / 2;
        errno = failing->second;
        return -1;
    }
    if (count != 1) {
        errno = EINVAL;
        return -1;
    }
    pollfd& entry = fds[0];
    entry.revents = 0;
    if (!m_open.count(entry.fd)) {
        entry.revents = POLLNVAL;
        return 1;
    }
    if (entry.events & POLLIN) {
        if (!m_inbound.empty() && m_inbound.front().at <= m_now + timeout) {
            // At time 0 with a timeout of 250 ms, a datagram due at 100 ms sets the clock to 100
            // ms, not 250. The max keeps one that arrived earlier from turning the clock back.
            m_now = std::max(m_now, m_inbound.front().at);
            entry.revents = POLLIN;
            return 1;
        }
    } else if (entry.events & POLLOUT) {
        // The other two peers fall through to the timeout, as nothing becomes writable.
        if (peer == Peer::Accepts || peer == Peer::Refuses) {
            entry.revents = static_cast<short>(POLLOUT | (peer == Peer::Refuses ? POLLERR : 0));
            return 1;
        }
    }
    m_now += timeout;
    return 0;
}

Clock::time_point FakeSocketApi::now() {
    std::lock_guard lock(m_lock);
    // The hour keeps a default time_point in the past from the start; elapsed() leaves it out.
    return Clock::time_point{} + std::chrono::hours(1) + m_now;
}

void FakeSocketApi::sleepFor(Clock::duration duration) {
    std::lock_guard lock(m_lock);
    m_now += duration;
}

}  // namespace zelk::test
