// What the host's firewall does with the discovery replies. With the right to read the rules
// (root, or CAP_NET_ADMIN) the nftables ruleset is read through nft; without it, the firewall
// services that are active are named from files anyone may read.
//
// Threads: any thread but the UI thread (nft may take a while).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "diagnosis/firewall_rules.h"
#include "net/cancel_flag.h"

namespace zelk::diagnosis {

struct FirewallState {
    enum class Reading {
        Read,       // the ruleset was read; dropping names what would drop the replies
        NoRight,    // neither root nor CAP_NET_ADMIN
        NoProgram,  // nft is not installed
        Failed,     // nft ran and failed (problem says how)
        Cancelled,
    };
    Reading reading = Reading::NoRight;
    std::string problem;
    std::vector<DroppingRule> dropping;
    std::vector<std::string> activeServices;  // "firewalld", "ufw", "nftables"
};

// Where the probes look; tests point them at a made-up root and say whether the right is
// there.
struct FirewallProbeSetting {
    std::filesystem::path root = "/";
    enum class Right { Detect, Granted, Denied } right = Right::Detect;
};

// True for root, or a process whose effective capabilities hold CAP_NET_ADMIN.
bool canReadFirewall();
// firewalld (its daemon running, or enabled at boot), ufw (ENABLED=yes in /etc/ufw/ufw.conf),
// nftables (its service enabled at boot), in that order.
std::vector<std::string> activeFirewallServices(const std::filesystem::path& root);
FirewallState probeFirewall(std::uint16_t replyPort, const FirewallProbeSetting& setting = {},
                            const CancelFlag* cancel = nullptr);

}  // namespace zelk::diagnosis
