// Gives one device a new IP address, subnet mask and gateway, by MAC, through the group.
#pragma once

#include <cstdint>
#include <string>

#include "net/adapter_loss.h"
#include "net/cancel_flag.h"
#include "protocol/device_record.h"
#include "protocol/packet_format.h"

namespace zelk {

struct AddressSettings {
    std::uint32_t ip = 0;       // network order
    std::uint32_t mask = 0;     // network order
    std::uint32_t gateway = 0;  // network order
    MacAddress mac{};
    // The adapters the device answered on (DeviceRecord::answeredOn): the request goes out
    // through the first of them; 0 through the socket of the chosen adapter.
    std::uint32_t answeredOn = 0;
};

// The two answers that disagreed, in the order they came: their senders' addresses
// (network order).
struct AnswerConflict {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

// The followUp argument for a device as the search found it: one that had an address takes
// the follow-up request after it accepts; one without (0.0.0.0) does not.
std::uint8_t followUpFor(const DeviceRecord& before);

// password: null for the default device password. message: at least 256 bytes, written only
// when a refusing reply carries a message. followUp: a follow-up request is sent only when
// it is exactly 1. Returns a ReplyResult code. Runs under g_deviceLock on the caller's
// thread, which must not be the UI thread (it waits up to twice replyWait). A raised cancel
// flag ends the wait within kCancelCheckInterval with NoReply: whatever was sent stays sent.
//
// Each request first reads off what is already queued on the socket, then waits until
// replyWait after its send for its own answer: a SetAddressReply (a FollowUpReply for the
// follow-up) that names this device's MAC or none. Every other datagram is skipped; a
// failed receive is a network error (2).
//
// Anyone on the network can send an answer with any sender address, so the first answer
// is not taken at once: the wait goes on for confirmWait more, and a second answer that
// differs (another result, or an acceptance from another address) makes the result
// Conflict, with both senders in conflict when one is given. Repeats of the first answer
// from its own sender are no conflict.
//
// An adapter that went away, down or lost its address or link while the request went out
// through it makes the result NetworkError, with the adapter in lost when one is given: a
// request that cannot be sent for that reason fails at once, without the wait.
int assignAddress(const AddressSettings& settings, const char* password, char* message,
                  std::uint8_t followUp, const CancelFlag* cancel = nullptr,
                  AnswerConflict* conflict = nullptr, LostAdapter* lost = nullptr);
int sendFollowUp(int socket, const MacAddress& mac, const char* password, char* message,
                 const CancelFlag* cancel = nullptr, AnswerConflict* conflict = nullptr);

}  // namespace zelk
