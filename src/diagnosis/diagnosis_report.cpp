/*
 * Works out why the last search did or did not go through each interface, and draws the findings
 * from that. gatherDiagnosis reads the host into one input; buildDiagnosis then takes a shared
 * list of sections through addInterfaces, addPass and addCommands, where the later steps correct
 * or rely on what the earlier ones wrote, and addFindings reads the finished sections. A section
 * is found by its interface's name; the empty name stands for the socket that went by the system's
 * routing.
 */
#include "diagnosis/diagnosis_report.h"

#include <algorithm>
#include <cstring>

#include "diagnosis/port_holders.h"
#include "net/discovery_options.h"
#include "net/local_adapters.h"
#include "protocol/address_text.h"
#include "protocol/device_record.h"
#include "protocol/packet_format.h"

namespace zelk::diagnosis {
namespace {

// No means here only that the adapter's state is no obstacle; whether the search went through it
// is settled in addInterfaces and addPass.
NotSearched problemReason(AdapterProblem problem) {
    switch (problem) {
        case AdapterProblem::Loopback:
            return NotSearched::Loopback;
        case AdapterProblem::Down:
            return NotSearched::Down;
        case AdapterProblem::NoCarrier:
            return NotSearched::NoCarrier;
        case AdapterProblem::NoMulticast:
            return NotSearched::NoMulticast;
        case AdapterProblem::None:
            break;
    }
    return NotSearched::No;
}

// A name that may stand in a command line as it is.
bool plainName(const std::string& name) {
    return !name.empty() && name.size() <= 64 &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) {
               // Taken as unsigned char because isalnum is undefined for negative values, which a
               // plain char may hold.
               return std::isalnum(c) || c == '_' || c == '-' || c == '.';
           });
}

// Finds the section or appends an empty one with this name. The reference points into the vector,
// so a later call that appends can leave it dangling: finish with one section before asking for
// the next.
InterfaceReport& sectionOf(std::vector<InterfaceReport>& sections, const std::string& name) {
    for (InterfaceReport& section : sections)
        if (section.name == name) return section;
    sections.push_back({});
    sections.back().name = name;
    return sections.back();
}

// True when the pass had at least one socket and none of them carried an adapter's name. The test
// for an empty list is needed because all_of holds for no elements.
bool byRoutingAlone(const DiagnosisInput& input) {
    return input.pass && !input.pass->adapters.empty() &&
           std::all_of(input.pass->adapters.begin(), input.pass->adapters.end(),
                       [](const AdapterPassStats& stats) { return stats.name.empty(); });
}

void addInterfaces(const DiagnosisInput& input, std::vector<InterfaceReport>& sections) {
    for (const InterfaceState& state : input.interfaces) {
        // An interface with two addresses comes as two states with one name: both addresses gather
        // in the same section.
        InterfaceReport& section = sectionOf(sections, state.name);
        section.addresses.push_back({state.hostOrder, state.prefix});
        section.up = state.up;
        section.carrier = state.carrier;
        section.multicast = state.multicast;
        section.loopback = state.loopback;
        // The first address has already settled the reason; a further one adds only its address
        // and refreshes the flags.
        if (section.addresses.size() > 1) continue;
        section.notSearched =
            input.pass ? problemReason(adapterProblem(state)) : NotSearched::NoSearchYet;
        // Provisional: a chosen adapter is marked NotChosen here too, and addPass sets it back to
        // No when it finds the statistics of its socket. When all adapters were to be searched, No
        // stays for addPass to confirm.
        if (input.pass && section.notSearched == NotSearched::No && !input.setUp.allAdapters)
            section.notSearched =
                byRoutingAlone(input) ? NotSearched::ByRouting : NotSearched::NotChosen;
    }
    if (!input.pass) return;
    // How the set-up went overrules the reason drawn from the interface's state. An adapter that
    // is no longer listed gets a section here, without addresses.
    for (const AdapterSocketFailure& failed : input.setUp.failed) {
        InterfaceReport& section = sectionOf(sections, failed.adapter.name);
        section.notSearched = NotSearched::SocketFailed;
        section.socketFailure = failed.failure;
    }
    for (const InterfaceState& beyond : input.setUp.beyondTable)
        sectionOf(sections, beyond.name).notSearched = NotSearched::BeyondTable;
}

// Name and address must both match, so an adapter that got another address since the search counts
// as gone.
bool stillThere(const DiagnosisInput& input, const AdapterPassStats& stats) {
    return std::any_of(input.interfaces.begin(), input.interfaces.end(),
                       [&](const InterfaceState& state) {
                           return state.name == stats.name && state.hostOrder == stats.hostOrder;
                       });
}

void addPass(const DiagnosisInput& input, std::vector<InterfaceReport>& sections) {
    if (!input.pass) return;
    for (const AdapterPassStats& stats : input.pass->adapters) {
        // The system's routing has no interface of its own: its section has no name.
        InterfaceReport& section = sectionOf(sections, stats.name);
        // Statistics prove that the search went through it, whatever its state is now: an adapter
        // that went down afterwards changes from Down to No and is marked as disappeared below.
        section.notSearched = NotSearched::No;
        section.pass = stats;
        section.loss = stats.lost;
        // One sign of loss is enough. The nameless section is left out, since it matches no listed
        // interface and would otherwise look gone after each pass.
        section.disappeared =
            !stats.name.empty() &&
            (stats.socketLost || stats.lost != AdapterLoss::None || !stillThere(input, stats));
    }
    // Runs after the statistics are in place: a section still at No without any was usable when
    // the interfaces were read, but the pass had no socket on it.
    for (InterfaceReport& section : sections)
        if (section.notSearched == NotSearched::No && !section.pass)
            section.notSearched = NotSearched::CameLater;
    // The routing's socket reads best after the interfaces.
    std::stable_partition(sections.begin(), sections.end(),
                          [](const InterfaceReport& section) { return !section.name.empty(); });
}

// Tables of the families ip and inet see IPv4 packets, and the allow rule must go into such a
// table. The first match is returned as a pointer into firewall, or null when there is none.
const DroppingRule* ipv4Drop(const FirewallState& firewall) {
    for (const DroppingRule& rule : firewall.dropping)
        if (rule.family == "ip" || rule.family == "inet") return &rule;
    return nullptr;
}

void addCommands(const DiagnosisInput& input, std::vector<InterfaceReport>& sections) {
    const DroppingRule* where = ipv4Drop(input.firewall);
    for (InterfaceReport& section : sections) {
        // The commands name a subnet, so a section without an address, such as the routing's
        // socket, gets none.
        if (section.loopback || section.addresses.empty()) continue;
        // What remains was searched or could be: where the adapter itself is the obstacle, as with
        // Down or NoCarrier, opening the firewall would bring no reply.
        if (section.notSearched != NotSearched::No &&
            section.notSearched != NotSearched::NotChosen &&
            section.notSearched != NotSearched::ByRouting &&
            section.notSearched != NotSearched::NoSearchYet)
            continue;
        section.allow = allowCommands(section.addresses.front(), input.replyPort, where);
    }
}

std::string countText(std::size_t count) {
    return std::to_string(count);
}

// The values of a finding are read by position in finding_text.cpp, so their order and number here
// must agree with the wording there.
void addFindings(const DiagnosisInput& input, DiagnosisReport& report) {
    std::vector<Finding>& findings = report.findings;
    if (input.setUp.replyPortFailure) {
        std::string holders;
        for (const std::string& holder : input.replyPortHolders)
            holders += (holders.empty() ? "" : ", ") + holder;
        findings.push_back({FindingKind::ReplyPortTaken,
                            {std::to_string(input.setUp.replyPortFailure->port),
                             std::strerror(input.setUp.replyPortFailure->systemError), holders}});
    }
    for (const InterfaceReport& section : report.interfaces) {
        if (section.disappeared)
            findings.push_back(
                {FindingKind::AdapterGone, {section.name, adapterLossText(section.loss)}});
        // An error counts only when no request got out; one sent request is enough to leave the
        // finding out.
        if (section.pass && section.pass->sendError != 0 && section.pass->requestsSent == 0)
            findings.push_back(
                {FindingKind::SendFailed, {section.name, std::strerror(section.pass->sendError)}});
    }
    if (input.pass && input.pass->endedByDeadline)
        findings.push_back({FindingKind::PassCut, {std::to_string(input.passSeconds)}});
    for (const DroppingRule& rule : input.firewall.dropping)
        findings.push_back({FindingKind::FirewallDrops,
                            {rule.family, rule.table, rule.chain, rule.verdict, rule.ruleChain}});
    // A reading that was cancelled says nothing about the firewall, so it makes no finding.
    if (input.firewall.reading != FirewallState::Reading::Read &&
        input.firewall.reading != FirewallState::Reading::Cancelled) {
        std::string services;
        for (const std::string& service : input.firewall.activeServices)
            services += (services.empty() ? "" : ", ") + service;
        findings.push_back({FindingKind::FirewallUnread, {services}});
    }
    if (input.pass) {
        const bool anyUsable =
            std::any_of(input.pass->adapters.begin(), input.pass->adapters.end(),
                        [](const AdapterPassStats& stats) { return stats.adapterIndex >= 0; });
        // Needs a search meant for all adapters: otherwise routing alone may have been wanted. A
        // failed socket set-up also rules the finding out, because an adapter was there to try.
        if (!anyUsable && input.setUp.allAdapters && input.setUp.failed.empty())
            findings.push_back({FindingKind::NoUsableAdapter, {}});
        const std::size_t unread = input.pass->malformed + input.pass->skipped;
        if (unread > 0) findings.push_back({FindingKind::RepliesUnread, {countText(unread)}});
    }
    if (!input.groupRoute) findings.push_back({FindingKind::NoGroupRoute, {}});
    // Without a pass a count of zero means only that nobody has searched yet.
    if (input.pass && input.devicesFound == 0) findings.push_back({FindingKind::NoDevices, {}});
}

}  // namespace

std::uint32_t subnetOf(const InterfaceAddress& address) {
    const int prefix = std::clamp(address.prefix, 0, 32);
    const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
    return address.hostOrder & mask;
}

std::vector<AllowCommand> allowCommands(const InterfaceAddress& address, std::uint16_t replyPort,
                                        const DroppingRule* where) {
    // Clamped as in subnetOf, so the prefix in the text fits the mask that was applied: 40 gives
    // /32 in both.
    const std::string subnet = adapterAddressText(subnetOf(address)) + "/" +
                               std::to_string(std::clamp(address.prefix, 0, 32));
    const std::string sport = std::to_string(kDiscoveryPort);
    const std::string dport = std::to_string(replyPort);
    std::string family = "inet", table = "filter", chain = "input";
    // These names go into a command line unquoted. Unless both are plain, the default table and
    // chain stand, together with their family.
    if (where && plainName(where->table) && plainName(where->chain)) {
        family = where->family;
        table = where->table;
        chain = where->chain;
    }
    // insert puts the rule at the head of the chain, ahead of a drop that stands there; add would
    // put it behind.
    std::string nft = "nft insert rule " + family + " " + table + " " + chain + " ip saddr " +
                      subnet + " udp sport " + sport;
    // With a reply port of 0 there is no fixed port to name, and the rule is narrowed by subnet
    // and source port alone.
    if (replyPort != 0) nft += " udp dport " + dport;
    nft += " accept";
    // A rich rule holds a single port element, so it names the reply port when that is known and
    // the source port otherwise.
    const std::string firewalld =
        "firewall-cmd --permanent --add-rich-rule='rule family=\"ipv4\" source address=\"" +
        subnet + "\" " +
        (replyPort != 0 ? "port port=\"" + dport + "\"" : "source-port port=\"" + sport + "\"") +
        " protocol=\"udp\" accept' && firewall-cmd --reload";
    // ufw takes the first rule that matches: the allow goes before any deny.
    std::string ufw = "ufw insert 1 allow proto udp from " + subnet + " port " + sport + " to any";
    if (replyPort != 0) ufw += " port " + dport;
    return {{"nft", nft}, {"firewalld", firewalld}, {"ufw", ufw}};
}

DiagnosisReport buildDiagnosis(const DiagnosisInput& input) {
    DiagnosisReport report;
    report.searchRan = input.pass.has_value();
    report.devicesFound = input.devicesFound;
    report.replyPort = input.replyPort;
    report.passSeconds = input.passSeconds;
    report.groupRoute = input.groupRoute;
    report.firewall = input.firewall;
    // The order counts: addPass replaces the provisional reasons of addInterfaces, and addCommands
    // chooses by the final ones.
    addInterfaces(input, report.interfaces);
    addPass(input, report.interfaces);
    addCommands(input, report.interfaces);
    addFindings(input, report);
    return report;
}

DiagnosisReport gatherDiagnosis(const SearchSockets& setUp,
                                const std::optional<DiscoveryPassStats>& pass,
                                std::size_t devicesFound, std::uint16_t replyPort,
                                const FirewallProbeSetting& firewall, const CancelFlag* cancel) {
    DiagnosisInput input;
    input.interfaces = readInterfaces();
    input.setUp = setUp;
    input.pass = pass;
    input.devicesFound = devicesFound;
    input.replyPort = replyPort;
    // Cut to whole seconds: a bound of 2500 ms is reported as 2.
    input.passSeconds =
        static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(passBound()).count());
    input.groupRoute = groupRouteInterface();
    input.firewall = probeFirewall(replyPort, firewall, cancel);
    // The holders are looked up after the failure, so the list can be empty when the program has
    // ended meanwhile; the finding is made all the same.
    if (setUp.replyPortFailure)
        for (const PortHolder& holder : udpPortHolders(setUp.replyPortFailure->port))
            input.replyPortHolders.push_back(holder.name + " (pid " + std::to_string(holder.pid) +
                                             ")");
    return buildDiagnosis(input);
}

}  // namespace zelk::diagnosis
