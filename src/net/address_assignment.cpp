#include "net/address_assignment.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "net/device_password.h"
#include "net/discovery_worker.h"
#include "net/engine_timings.h"
#include "net/group_send.h"
#include "net/search_sockets.h"
#include "net/socket_api.h"
#include "net/socket_wait.h"
#include "protocol/reply_decoder.h"
#include "registry/device_list.h"

namespace zelk {
namespace {

using Clock = SocketApi::Clock;

// More than a full receive buffer of the smallest datagrams: reading off what is queued
// ends even while a flood keeps arriving.
constexpr int kMaxDiscardedBeforeSend = 65536;

// Reads off, without waiting, what is queued: a late reply to an earlier request, or a
// discovery reply after its pass, must not pass for the answer to the next request.
void discardQueued(int socket) {
    SocketApi& net = socketApi();
    for (int n = 0; n < kMaxDiscardedBeforeSend; ++n) {
        ReceiveSlot slot{g_packetBuffer.data(), g_packetBuffer.size(), 0};
        if (net.receiveBatch(socket, &slot, 1) <= 0) return;
    }
}

// False when the send failed. A lost request otherwise shows as a missing reply.
bool sendToGroup(int socket, std::size_t length) {
    return sendPacketToGroup(socket, length) >= 0;
}

// The caller holds g_deviceLock. The adapter of the socket, when it is no longer as it was.
std::optional<LostAdapter> lostAdapterOf(int socket) {
    for (const SearchSocket& published : publishedSearchSockets())
        if (published.fd == socket) return lostAdapter(published.name, published.hostOrder);
    return std::nullopt;
}

// Only a reply of the expected type counts, and only when it names this device or no
// device at all (a device may leave its MAC out). A discovery reply answers discovery,
// never an address request.
bool answersRequest(std::span<const std::uint8_t> datagram, MessageType expected,
                    const MacAddress& mac) {
    ReplyAddressee addressee;
    if (!readReplyAddressee(datagram, addressee)) return false;
    if (addressee.messageType != static_cast<std::uint16_t>(expected)) return false;
    return !addressee.hasMac || addressee.mac == mac;
}

enum class Received { Answer, Skipped, Drained, Failed };

// Takes one queued datagram: an answer to the request (with its sender), something else, or
// nothing more queued.
Received receiveOne(int socket, MessageType expected, const MacAddress& mac,
                    std::span<const std::uint8_t>& datagram, std::uint32_t& source) {
    ReceiveSlot slot{g_packetBuffer.data(), g_packetBuffer.size(), 0};
    if (socketApi().receiveBatch(socket, &slot, 1) <= 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Received::Drained
                                                                         : Received::Failed;
    datagram = std::span<const std::uint8_t>(g_packetBuffer.data(), slot.length);
    source = slot.source;
    return answersRequest(datagram, expected, mac) ? Received::Answer : Received::Skipped;
}

// The first answer, and whether a later one disagrees with it.
struct FirstAnswer {
    int result;
    std::uint32_t source;
    bool conflicts(int laterResult, std::uint32_t laterSource) const {
        return laterResult != result || (result == ReplyResult::Ok && laterSource != source);
    }
};

// Waits for the answer until one deadline counted from the send, then for confirmWait more
// for a second, different one: whatever else arrives meanwhile is skipped without granting
// more time.
int awaitAnswer(int socket, MessageType expected, const MacAddress& mac, char* message,
                const CancelFlag* cancel, AnswerConflict* conflict) {
    using std::chrono::ceil;
    using std::chrono::milliseconds;
    SocketApi& net = socketApi();
    const EngineTimings timings = engineTimings();
    Clock::time_point deadline = net.now() + timings.replyWait;
    std::optional<FirstAnswer> first;
    for (;;) {
        const auto left = ceil<milliseconds>(deadline - net.now());
        if (left <= milliseconds::zero()) return first ? first->result : ReplyResult::NoReply;
        const WaitOutcome wait = waitForSocket(socket, POLLIN, left, cancel);
        switch (wait.result) {
            case WaitResult::TimedOut:
                return first ? first->result : ReplyResult::NoReply;
            case WaitResult::Cancelled:  // the caller knows it cancelled; no answer counts
                return ReplyResult::NoReply;
            case WaitResult::Failed:
            case WaitResult::NotReady:
                return ReplyResult::NetworkError;
            case WaitResult::Ready:
                break;
        }
        // Everything queued is looked at before the next wait; a flood is cut short by the
        // deadline and the cancel flag, which are tested per datagram.
        for (;;) {
            std::span<const std::uint8_t> datagram;
            std::uint32_t source = 0;
            const Received received = receiveOne(socket, expected, mac, datagram, source);
            if (received == Received::Drained) break;
            if (received == Received::Failed) return ReplyResult::NetworkError;
            if (received == Received::Answer) {
                if (!first) {
                    first = FirstAnswer{decodeReplyCode(datagram, message), source};
                    deadline = net.now() + timings.confirmWait;
                } else {
                    char ignored[kMessageBufferSize] = "";
                    if (first->conflicts(decodeReplyCode(datagram, ignored), source)) {
                        if (conflict) *conflict = AnswerConflict{first->source, source};
                        return ReplyResult::Conflict;
                    }
                }
            }
            if (isCancelled(cancel)) return ReplyResult::NoReply;
            if (net.now() >= deadline) return first ? first->result : ReplyResult::NoReply;
        }
    }
}

// The writers cut a longer password to what the length byte can carry; the follow-up is
// given the same bytes.
std::string passwordToSend(const char* password) {
    std::string sent = password ? std::string(password) : defaultDevicePassword();
    if (sent.size() > kMaxPasswordLength) sent.resize(kMaxPasswordLength);
    return sent;
}

}  // namespace

std::uint8_t followUpFor(const DeviceRecord& before) {
    return before.ip != 0 ? 1 : 0;
}

int assignAddress(const AddressSettings& settings, const char* password, char* message,
                  std::uint8_t followUp, const CancelFlag* cancel, AnswerConflict* conflict,
                  LostAdapter* lost) {
    std::lock_guard lock(g_deviceLock);
    const int socket = discoverySocketFor(settings.answeredOn);
    if (socket < 0) return ReplyResult::NetworkError;  // the worker has no socket (yet)

    const std::string sent = passwordToSend(password);
    discardQueued(socket);  // first: it receives into the buffer the request is built in
    const std::size_t length = writeSetAddressRequest(g_packetBuffer, settings.ip, settings.mask,
                                                      settings.gateway, settings.mac, sent);
    const auto adapterGone = [&] {
        const auto gone = lostAdapterOf(socket);
        if (gone && lost) *lost = *gone;
        return gone.has_value();
    };
    if (!sendToGroup(socket, length) && adapterGone()) return ReplyResult::NetworkError;
    int result =
        awaitAnswer(socket, MessageType::SetAddressReply, settings.mac, message, cancel, conflict);
    if (result == ReplyResult::Ok && followUp == 1)
        result = sendFollowUp(socket, settings.mac, sent.c_str(), message, cancel, conflict);
    // An answer that came is the device's word; silence or a failed wait may be the adapter's.
    if ((result == ReplyResult::NoReply || result == ReplyResult::NetworkError) &&
        !isCancelled(cancel) && adapterGone())
        return ReplyResult::NetworkError;
    return result;
}

int sendFollowUp(int socket, const MacAddress& mac, const char* password, char* message,
                 const CancelFlag* cancel, AnswerConflict* conflict) {
    // Already held by assignAddress; taken again (it is recursive) so that a direct call
    // cannot mix with a pass either.
    std::lock_guard lock(g_deviceLock);
    const std::string sent = passwordToSend(password);
    discardQueued(socket);  // first: it receives into the buffer the request is built in
    sendToGroup(socket, writeFollowUpRequest(g_packetBuffer, mac, sent));
    return awaitAnswer(socket, MessageType::FollowUpReply, mac, message, cancel, conflict);
}

}  // namespace zelk
