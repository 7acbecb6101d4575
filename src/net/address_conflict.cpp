#include "net/address_conflict.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include "protocol/address_text.h"

namespace zelk {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kTablePollSpacing{20};
// The discard service: a host that holds the address has nothing to do with the datagram.
constexpr std::uint16_t kProbePort = 9;
constexpr unsigned kArpComplete = 0x2;  // ATF_COM

// Loopback, multicast, broadcast and 0 never go through ARP.
bool checkable(std::uint32_t networkOrder) {
    const std::uint32_t host = ntohl(networkOrder);
    if (host == 0 || host == 0xFFFFFFFFu) return false;
    if ((host >> 24) == 127) return false;
    return (host >> 28) != 0xE;
}

void sendProbes(std::span<const ConflictQuestion> questions) {
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) return;
    for (const ConflictQuestion& question : questions) {
        if (!checkable(question.ip)) continue;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kProbePort);
        to.sin_addr.s_addr = question.ip;
        // Its result does not matter: the question to the link is asked before it returns.
        ::sendto(socket, "", 0, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    ::close(socket);
}

std::vector<NeighbourEntry> readTable(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parseNeighbourTable(text);
}

}  // namespace

std::vector<NeighbourEntry> parseNeighbourTable(std::string_view text) {
    std::vector<NeighbourEntry> entries;
    std::istringstream lines{std::string(text)};
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string ip, type, flags, mac;
        if (!(fields >> ip >> type >> flags >> mac)) continue;
        const auto address = parseIpv4(ip);
        const auto hardware = parseMac(mac);
        if (!address || !hardware) continue;
        unsigned flagBits = 0;
        try {
            flagBits = static_cast<unsigned>(std::stoul(flags, nullptr, 16));
        } catch (...) {
            continue;
        }
        entries.push_back({*address, *hardware, (flagBits & kArpComplete) != 0});
    }
    return entries;
}

std::vector<AddressConflict> findAddressConflicts(std::span<const ConflictQuestion> questions,
                                                  const CancelFlag* cancel,
                                                  std::chrono::milliseconds wait,
                                                  const std::string& tablePath) {
    sendProbes(questions);
    const auto deadline = Clock::now() + wait;
    std::vector<NeighbourEntry> table = readTable(tablePath);
    // The kernel makes the entry of an address on one of its links while the datagram is
    // sent, so an address without one right after is not on a link (or not checkable);
    // the others are waited for until the link has answered or the wait is over.
    auto unanswered = [&] {
        return std::any_of(questions.begin(), questions.end(), [&](const ConflictQuestion& q) {
            return std::any_of(table.begin(), table.end(), [&](const NeighbourEntry& e) {
                return e.ip == q.ip && !e.complete;
            });
        });
    };
    while (unanswered() && Clock::now() < deadline && !isCancelled(cancel)) {
        std::this_thread::sleep_for(kTablePollSpacing);
        table = readTable(tablePath);
    }
    std::vector<AddressConflict> conflicts;
    for (const ConflictQuestion& question : questions) {
        if (!checkable(question.ip)) continue;
        for (const NeighbourEntry& entry : table) {
            if (entry.ip == question.ip && entry.complete && entry.mac != question.device) {
                conflicts.push_back({question.ip, entry.mac});
                break;
            }
        }
    }
    return conflicts;
}

}  // namespace zelk
