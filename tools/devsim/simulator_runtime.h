// The simulator's sockets and clock: the discovery socket on port 2362, one web listener
// per device that has an address, the timed sends, signals and the control commands on
// standard input. One thread runs everything from an epoll loop. Its parts: opening the
// sockets (simulator_setup.cpp), receiving and the timed sends (simulator_sending.cpp), the
// web pages (simulator_web.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "devsim/device_simulator.h"

namespace zelk::devsim {

class SimulatorRuntime {
  public:
    SimulatorRuntime(DeviceSimulator& simulator, std::FILE* log);
    ~SimulatorRuntime();
    SimulatorRuntime(const SimulatorRuntime&) = delete;
    SimulatorRuntime& operator=(const SimulatorRuntime&) = delete;

    // Opens every socket; false with the reason in error when any cannot be opened.
    bool setUp(std::string& error);
    // Runs until SIGTERM or SIGINT; returns the process's exit code.
    int run();

  private:
    struct Scheduled {
        std::int64_t dueNs;
        std::uint64_t sequence;  // keeps the order of sends that fall due together
        OutgoingDatagram datagram;
        bool operator>(const Scheduled& other) const {
            return dueNs != other.dueNs ? dueNs > other.dueNs : sequence > other.sequence;
        }
    };
    struct WebState {
        int listener = -1;
        int filler = -1;  // the connection that keeps a never-answer listener's queue full
        std::uint32_t ip = 0;
    };
    struct Connection {
        std::size_t device;
        std::string request;
        std::int64_t deadlineNs;  // a client that sends no request is dropped then
    };

    bool raiseFileLimit(std::string& error);
    bool openDiscoverySocket(std::string& error);
    bool openWeb(std::size_t device, std::string& error);
    void closeWeb(std::size_t device);
    void receiveDatagrams();
    // The answers to one discovery request, and the flood, sent at once (sendThreads).
    void sendAtOnce(const Endpoint& to, std::vector<OutgoingDatagram> sends);
    void sendChatter();
    void sendDue();
    void acceptConnections(int listener);
    void serveConnection(int fd);
    void closeConnection(int fd);
    // Drops idle connections and resumes listeners paused for want of descriptors; returns
    // the time in ms until it has more to do, or -1.
    int sweepConnections();
    void readCommands();
    void dumpState();
    void logLine(const std::string& line);
    std::int64_t nowNs() const;

    DeviceSimulator& m_simulator;
    std::FILE* m_log;
    int m_epoll = -1;
    int m_udp = -1;
    int m_signals = -1;
    bool m_stdinOpen = true;
    std::string m_commandBuffer;
    std::vector<WebState> m_web;
    std::unordered_map<int, std::size_t> m_listenerDevice;
    std::unordered_map<int, Connection> m_connections;
    std::vector<int> m_pausedListeners;  // out of descriptors: not watched for a while
    std::int64_t m_resumeNs = 0;
    std::priority_queue<Scheduled, std::vector<Scheduled>, std::greater<>> m_queue;
    std::uint64_t m_sequence = 0;
    std::uint32_t m_freshCount = 0;  // fresh MACs handed out so far
    std::optional<Endpoint> m_chatterTo;
    std::int64_t m_chatterDueNs = 0;
};

}  // namespace zelk::devsim
