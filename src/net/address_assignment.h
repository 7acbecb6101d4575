// Gives one device a new IP address, subnet mask and gateway, by MAC, through the group.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/packet_format.h"

namespace zelk {

struct AddressSettings {
    std::uint32_t ip = 0;       // network order
    std::uint32_t mask = 0;     // network order
    std::uint32_t gateway = 0;  // network order
    MacAddress mac{};
};

// password: null for the default device password. message: at least 256 bytes, written only
// when a refusing reply carries a message. followUp: a follow-up request is sent only when
// it is exactly 1. Returns a ReplyResult code. Runs on the UI thread under g_deviceLock.
int assignAddress(const AddressSettings& settings, const char* password, char* message,
                  std::uint8_t followUp);
int sendFollowUp(int socket, const MacAddress& mac, const char* password, char* message);

}  // namespace zelk
