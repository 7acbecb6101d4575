// Whether another host on the link already uses an address about to be given to a device:
// a datagram to the address makes the kernel ask the link who has it (ARP), and the kernel's
// neighbour table (/proc/net/arp of this network namespace, readable without privileges)
// then names the answering host's MAC. A host that holds the address but is no listed device
// is found this way too. The result is a warning for the user, never a reason to refuse.
//
// Only addresses on a link of this host can be checked: one that is routed through a
// gateway, or that is on loopback, has no entry and counts as free.
//
// Threads: findAddressConflicts waits up to its wait (polling the table), so it runs on a
// thread that may wait; the rest runs anywhere.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/cancel_flag.h"
#include "protocol/packet_format.h"

namespace zelk {

struct NeighbourEntry {
    std::uint32_t ip = 0;  // network order
    MacAddress mac{};
    bool complete = false;  // the link answered; an unanswered question has no MAC yet
};

// The rows of the kernel's /proc/net/arp text; unreadable rows are skipped.
std::vector<NeighbourEntry> parseNeighbourTable(std::string_view text);

struct ConflictQuestion {
    std::uint32_t ip = 0;  // network order: the address about to be given
    MacAddress device{};   // the device that is to get it (holding it already is no conflict)
};

struct AddressConflict {
    std::uint32_t ip = 0;  // network order
    MacAddress holder{};   // the other host's MAC
};

inline constexpr std::chrono::milliseconds kNeighbourWait{500};

// The questions whose address another host answers for, in the questions' order. The
// table is read from tablePath (tests give a file of their own).
std::vector<AddressConflict> findAddressConflicts(std::span<const ConflictQuestion> questions,
                                                  const CancelFlag* cancel = nullptr,
                                                  std::chrono::milliseconds wait = kNeighbourWait,
                                                  const std::string& tablePath = "/proc/net/arp");

}  // namespace zelk
