// Reads an nftables ruleset (the JSON of `nft -j list ruleset`, iptables-nft rules included)
// for what it does with the discovery replies: UDP datagrams from port 2362 of a device to
// this host, to the reply port when one is set. They are new to connection tracking (the
// request went to the multicast group), and they never arrive on loopback.
//
// Each base chain on the input path (hook input or prerouting of the ip and inet families,
// ingress of netdev) is walked in order, into the chains it jumps to: the first rule that
// surely takes the replies decides. A rule with a condition this reader cannot judge (a
// source address, an interface, a named set) is taken for a drop only when it names the
// replies' port, and ends the walk when it accepts; so a drop is named only when it is sure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::diagnosis {

struct DroppingRule {
    std::string family;
    std::string table;
    std::string chain;      // the base chain whose walk ends in the drop
    std::string ruleChain;  // the chain holding the rule; chain itself for its policy
    std::string verdict;    // "drop", "reject" or "policy drop"
    long handle = -1;       // the rule's handle; -1 for a policy
};

struct RulesetReading {
    bool parsed = false;
    std::string problem;  // why it could not be read
    std::vector<DroppingRule> dropping;
};

// replyPort: 0 for any port.
RulesetReading readRuleset(std::string_view json, std::uint16_t replyPort);

}  // namespace zelk::diagnosis
