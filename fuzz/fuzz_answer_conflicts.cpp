// The answers to an address request and the replies of a pass under libFuzzer: any
// sequence of datagrams from any senders. The input is a list of datagrams, each a sender
// byte (127.0.0.N), a length byte and that many bytes.
//
// Invariants: the assignment's result is one of 0..5 and a conflict names two senders that
// sent; a pass's verdicts call a reply First once per MAC and Repeat exactly for the same
// sender with the same contents as that first reply.
#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "net/address_assignment.h"
#include "net/discovery_worker.h"
#include "net/pass_answers.h"
#include "net/socket_api.h"
#include "protocol/reply_decoder.h"
#include "registry/device_list.h"

namespace {

using namespace zelk;

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

struct Datagram {
    std::uint32_t source;
    std::vector<std::uint8_t> bytes;
};

std::vector<Datagram> split(const std::uint8_t* data, std::size_t size) {
    std::vector<Datagram> out;
    for (std::size_t i = 0; i + 2 <= size;) {
        const std::uint32_t source = htonl(0x7F000000u | data[i]);
        // The loop condition keeps i + 2 within size, so this subtraction cannot wrap below zero.
        const std::size_t length = std::min<std::size_t>(data[i + 1], size - i - 2);
        out.push_back({source, {data + i + 2, data + i + 2 + length}});
        // A datagram of length 0 still moves on by its two leading bytes, so the loop ends.
        i += 2 + length;
    }
    return out;
}

// Hands the datagrams out, each 1 ms after the previous, after the request is sent; time
// moves only when the engine waits.
class ScriptedSocketApi final : public SocketApi {
  public:
    std::deque<Datagram> script;
    int startup() override { return 0; }
    int openSocket(int) override { return 3; }
    int closeSocket(int) override { return 0; }
    int setOption(int, int, int, const void*, socklen_t) override { return 0; }
    int getOption(int, int, int, void*, socklen_t*) override { return -1; }
    int bindTo(int, const sockaddr_in&) override { return 0; }
    int connectTo(int, const sockaddr_in&) override { return -1; }
    // Claims the whole datagram went out and opens the script: before the first send, receiveBatch
    // and pollFds act as if nothing had arrived.
    ssize_t sendTo(int, const void*, std::size_t size, const sockaddr_in&) override {
        m_sent = true;
        return static_cast<ssize_t>(size);
    }
    // Fills only the first slot, whatever count is, so that the clock steps with each datagram.
    // Without one to give, it answers like a non-blocking socket with nothing waiting.
    int receiveBatch(int, ReceiveSlot* slots, unsigned count) override {
        if (!m_sent || script.empty() || count == 0) {
            errno = EAGAIN;
            return -1;
        }
        const Datagram d = std::move(script.front());
        script.pop_front();
        // A datagram longer than the slot loses its tail, as on a real UDP socket.
        slots[0].length = std::min(slots[0].size, d.bytes.size());
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (slots[0].length) std::memcpy(slots[0].data, d.bytes.data(), slots[0].length);
        slots[0].source = d.source;
        m_now += std::chrono::milliseconds(1);
        return 1;
    }
    int pollFds(pollfd* fds, nfds_t, int timeoutMs) override {
        if (m_sent && !script.empty()) {
            fds[0].revents = POLLIN;
            return 1;
        }
        // With nothing to deliver, the full timeout passes at once on the scripted clock, so
        // deadlines are reached without real waiting.
        m_now += std::chrono::milliseconds(timeoutMs);
        fds[0].revents = 0;
        return 0;
    }
    Clock::time_point now() override { return Clock::time_point{} + m_now; }
    void sleepFor(Clock::duration d) override { m_now += d; }

  private:
    bool m_sent = false;
    Clock::duration m_now{std::chrono::hours(1)};
};

void checkAssignment(const std::vector<Datagram>& datagrams) {
    ScriptedSocketApi api;
    api.script.assign(datagrams.begin(), datagrams.end());
    setSocketApi(&api);
    {
        // 3 is the descriptor openSocket hands out. The block releases the lock before
        // assignAddress is called.
        std::lock_guard lock(g_deviceLock);
        g_discoverySocket = 3;
    }
    const AddressSettings settings{
        htonl(0x7F010009u), htonl(0xFF000000u), htonl(0x7F000001u), {0x02, 0x5A, 0, 0, 0, 1}};
    char message[kMessageBufferSize] = "";
    AnswerConflict conflict;
    const int result = assignAddress(settings, "pw", message, 1, nullptr, &conflict);
    // The api object is a local of this function, so the pointer to it is withdrawn before it goes
    // out of scope.
    setSocketApi(nullptr);
    require(result >= ReplyResult::Ok && result <= ReplyResult::Conflict, "result 0..5");
    require(std::memchr(message, '\0', sizeof message) != nullptr, "message terminated");
    if (result == ReplyResult::Conflict) {
        std::set<std::uint32_t> senders;
        for (const Datagram& d : datagrams) senders.insert(d.source);
        require(senders.count(conflict.first) && senders.count(conflict.second),
                "a conflict names senders that sent");
    }
}

void checkPassAnswers(const std::vector<Datagram>& datagrams) {
    PassAnswers answers;
    std::map<MacAddress, std::pair<std::uint32_t, DeviceRecord>> first;
    std::map<MacAddress, std::size_t> positions;  // as the list would place them
    for (const Datagram& d : datagrams) {
        // Zeroed for each datagram, so that one the decoder leaves alone is skipped below instead
        // of carrying an earlier reply's type.
        DeviceRecord record{};
        decodeReply(d.bytes, record, nullptr);
        if (record.messageType != static_cast<std::uint8_t>(MessageType::DiscoveryReply)) continue;
        // A new MAC gets the number of MACs seen before it, and a known one keeps its number
        // because emplace leaves an existing entry alone: replies from A, B, A get positions 0, 1,
        // 0.
        const std::size_t position = positions.emplace(record.mac, positions.size()).first->second;
        const auto known = first.find(record.mac);
        const PassAnswers::Verdict verdict = answers.note(
            position, record, d.source, 0, known == first.end() ? nullptr : &known->second.second);
        if (known == first.end()) {
            require(verdict == PassAnswers::Verdict::First, "the first reply of a MAC is First");
            first.emplace(record.mac, std::make_pair(d.source, record));
            continue;
        }
        require(verdict != PassAnswers::Verdict::First, "First once per MAC");
        const DeviceRecord& was = known->second.second;
        // Compared with the first reply, not the latest: if one sender says X, then Y, then X
        // again, the third must be Repeat and the second must not. The text arrays count in full,
        // bytes after the terminator included.
        const bool same = known->second.first == d.source && was.ip == record.ip &&
                          was.mask == record.mask && was.gateway == record.gateway &&
                          was.modelCode == record.modelCode && was.auxCode == record.auxCode &&
                          std::memcmp(was.name, record.name, sizeof was.name) == 0 &&
                          std::memcmp(was.auxText, record.auxText, sizeof was.auxText) == 0;
        require((verdict == PassAnswers::Verdict::Repeat) == same,
                "Repeat exactly when the same sender says the same");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The cap bounds the work of one run: 8192 bytes make at most 4096 datagrams, each then
    // without content.
    const std::vector<Datagram> datagrams = split(data, std::min<std::size_t>(size, 8192));
    checkAssignment(datagrams);
    checkPassAnswers(datagrams);
    return 0;
}
