// Why a device may be missing: a report on every interface of the host (its state, whether
// the last search went through it and what came back), the route the discovery group takes
// without a chosen adapter, the firewall, the commands that would let the replies in, and
// the findings drawn from all of it.
//
// buildDiagnosis is a pure function of what was observed, so each finding can be tested on
// its own; gatherDiagnosis observes the host (it runs nft) and then builds.
//
// Threads: any thread but the UI thread for gatherDiagnosis; buildDiagnosis anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnosis/firewall_probe.h"
#include "net/adapter_loss.h"
#include "net/adapter_set.h"
#include "net/cancel_flag.h"
#include "net/discovery_pass.h"
#include "net/search_sockets.h"

namespace zelk::diagnosis {

enum class NotSearched {
    No,  // it was searched
    Loopback,
    Down,
    NoCarrier,
    NoMulticast,
    NotChosen,     // the search went through the adapters chosen, and this is none of them
    ByRouting,     // the search went by the system's routing alone, through no named socket
    SocketFailed,  // its socket could not be set up (socketFailure says how)
    BeyondTable,   // more adapters than one search can tell apart
    CameLater,     // usable now, but not there when the search began
    NoSearchYet,
};

struct InterfaceAddress {
    std::uint32_t hostOrder = 0;
    int prefix = 0;
};

struct AllowCommand {
    std::string tool;  // "nft", "firewalld", "ufw"
    std::string command;
};

struct InterfaceReport {
    std::string name;
    std::vector<InterfaceAddress> addresses;  // empty for one that disappeared
    bool up = false, carrier = false, multicast = false, loopback = false;
    NotSearched notSearched = NotSearched::No;
    std::optional<DiscoverySocketFailure> socketFailure;
    std::optional<AdapterPassStats> pass;  // what its socket sent and received
    // Searched, and gone, down, without link or address by the pass's end (or by now).
    bool disappeared = false;
    AdapterLoss loss = AdapterLoss::None;  // how, when the pass saw it
    std::vector<AllowCommand> allow;
};

enum class FindingKind {
    NoDevices,        // nothing answered
    FirewallDrops,    // a rule of the ruleset drops the replies
    FirewallUnread,   // the rules could not be read
    ReplyPortTaken,   // another program holds the reply port
    AdapterGone,      // an adapter disappeared during the search
    PassCut,          // the pass ended at its bound while devices still answered
    SendFailed,       // a request could not be sent through an adapter
    NoUsableAdapter,  // no adapter but loopback: the system's routing was searched
    NoGroupRoute,     // no route for the group: without an adapter nothing goes out
    RepliesUnread,    // datagrams came back that were no discovery replies
};

struct Finding {
    FindingKind kind;
    std::vector<std::string> values;  // the finding's particulars, as its text names them
};

struct DiagnosisReport {
    bool searchRan = false;
    std::size_t devicesFound = 0;
    std::uint16_t replyPort = 0;
    int passSeconds = 10;
    std::vector<InterfaceReport> interfaces;  // the system's order, the routing's socket last
    std::optional<std::string> groupRoute;
    FirewallState firewall;
    std::vector<Finding> findings;
};

struct DiagnosisInput {
    std::vector<InterfaceState> interfaces;  // read after the search
    SearchSockets setUp;                     // how the search's sockets were opened
    std::optional<DiscoveryPassStats> pass;  // none before a pass has ended
    std::size_t devicesFound = 0;
    std::uint16_t replyPort = 0;
    int passSeconds = 10;
    std::optional<std::string> groupRoute;
    FirewallState firewall;
    // Who holds the reply port, when it could not be bound: "name (pid N)" each.
    std::vector<std::string> replyPortHolders;
};

DiagnosisReport buildDiagnosis(const DiagnosisInput& input);

// Reads the interfaces, the group's route and the firewall now, and builds the report of
// the search described by setUp and pass.
DiagnosisReport gatherDiagnosis(const SearchSockets& setUp,
                                const std::optional<DiscoveryPassStats>& pass,
                                std::size_t devicesFound, std::uint16_t replyPort,
                                const FirewallProbeSetting& firewall = {},
                                const CancelFlag* cancel = nullptr);

// The subnet's first address in host order.
std::uint32_t subnetOf(const InterfaceAddress& address);
// The commands that would let the replies in from the subnet: nft (into the table and chain
// given, when both are plain names), firewalld, ufw; through replyPort when it is set.
std::vector<AllowCommand> allowCommands(const InterfaceAddress& address, std::uint16_t replyPort,
                                        const DroppingRule* where = nullptr);

}  // namespace zelk::diagnosis
