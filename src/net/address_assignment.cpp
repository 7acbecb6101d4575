#include "net/address_assignment.h"

#include <poll.h>

#include <algorithm>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "net/device_password.h"
#include "net/discovery_worker.h"
#include "net/engine_timings.h"
#include "net/socket_api.h"
#include "net/socket_wait.h"
#include "protocol/reply_decoder.h"
#include "registry/device_list.h"

namespace zelk {
namespace {

void sendToGroup(int socket, std::size_t length) {
    // The result is not examined: a lost request shows as a missing reply.
    socketApi().sendTo(socket, g_packetBuffer.data(), length,
                       makeAddress(htonl(kDiscoveryGroupHostOrder), kDiscoveryPort));
}

// Whatever datagram comes first is the reply: neither its sender, type nor MAC is compared
// with the request.
int awaitReply(int socket, char* message, const CancelFlag* cancel) {
    const WaitOutcome wait = waitForSocket(socket, POLLIN, engineTimings().replyWait, cancel);
    switch (wait.result) {
        case WaitResult::TimedOut:
        case WaitResult::Cancelled:  // the caller knows it cancelled; no answer came
            return ReplyResult::NoReply;
        case WaitResult::Failed:
        case WaitResult::NotReady:
            return ReplyResult::NetworkError;
        case WaitResult::Ready:
            break;
    }
    const ssize_t received =
        socketApi().receive(socket, g_packetBuffer.data(), g_packetBuffer.size());
    // Nothing received leaves the request in the buffer, and a request is a bad reply.
    if (received <= 0) return ReplyResult::BadReply;
    return decodeReplyCode(
        std::span<const std::uint8_t>(g_packetBuffer.data(), static_cast<std::size_t>(received)),
        message);
}

// The writers cut a longer password to what the length byte can carry; the follow-up is
// given the same bytes.
std::string passwordToSend(const char* password) {
    std::string sent = password ? std::string(password) : defaultDevicePassword();
    if (sent.size() > kMaxPasswordLength) sent.resize(kMaxPasswordLength);
    return sent;
}

}  // namespace

int assignAddress(const AddressSettings& settings, const char* password, char* message,
                  std::uint8_t followUp, const CancelFlag* cancel) {
    std::lock_guard lock(g_deviceLock);
    const int socket = g_discoverySocket;
    if (socket < 0) return ReplyResult::NetworkError;  // the worker has no socket (yet)

    const std::string sent = passwordToSend(password);
    const std::size_t length = writeSetAddressRequest(g_packetBuffer, settings.ip, settings.mask,
                                                      settings.gateway, settings.mac, sent);
    sendToGroup(socket, length);
    int result = awaitReply(socket, message, cancel);
    if (result == ReplyResult::Ok && followUp == 1)
        result = sendFollowUp(socket, settings.mac, sent.c_str(), message, cancel);
    return result;
}

int sendFollowUp(int socket, const MacAddress& mac, const char* password, char* message,
                 const CancelFlag* cancel) {
    // Already held by assignAddress; taken again (it is recursive) so that a direct call
    // cannot mix with a pass either.
    std::lock_guard lock(g_deviceLock);
    const std::string sent = passwordToSend(password);
    sendToGroup(socket, writeFollowUpRequest(g_packetBuffer, mac, sent));
    return awaitReply(socket, message, cancel);
}

}  // namespace zelk
