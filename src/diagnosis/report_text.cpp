#include "diagnosis/report_text.h"

#include <arpa/inet.h>

#include <cstring>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "export/device_text.h"
#include "protocol/address_text.h"
#include "protocol/device_record.h"
#include "protocol/packet_format.h"

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace zelk::diagnosis {
namespace {

// From the host or its firewall: any bytes.
std::string shown(std::string_view text) {
    return visibleText(toValidUtf8(text));
}

// One sentence per way of going, so that each reads well in every language.
const char* adapterGoneTemplate(const std::string& how) {
    if (how == adapterLossText(AdapterLoss::Removed))
        return QT_TRANSLATE_NOOP("zelk::Diagnosis", "The adapter %1 went away during the search.");
    if (how == adapterLossText(AdapterLoss::Down))
        return QT_TRANSLATE_NOOP("zelk::Diagnosis", "The adapter %1 went down during the search.");
    if (how == adapterLossText(AdapterLoss::NoCarrier))
        return QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                 "The adapter %1 lost its link during the search.");
    if (how == adapterLossText(AdapterLoss::AddressGone))
        return QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                 "The adapter %1 lost its address during the search.");
    return QT_TRANSLATE_NOOP("zelk::Diagnosis", "The adapter %1 disappeared during the search.");
}

// The template's translation with %1, %2, ... replaced by the values, in one pass so that a
// value holding "%2" stays as it is.
std::string fill(const Translate& translate, const char* source,
                 std::initializer_list<std::string> values = {}) {
    const std::string text = translate ? translate(source) : std::string(source);
    const std::vector<std::string> args(values);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
            if (n < args.size()) {
                out += args[n];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string addressText(const InterfaceAddress& address) {
    return ipv4String(htonl(address.hostOrder)) + "/" + std::to_string(address.prefix);
}

std::string addressesText(const InterfaceReport& section) {
    std::string text;
    for (const InterfaceAddress& address : section.addresses)
        text += (text.empty() ? "" : ", ") + addressText(address);
    return text;
}

std::string stateText(const InterfaceReport& section, const Translate& tr) {
    std::string text = fill(tr, section.up ? QT_TRANSLATE_NOOP("zelk::Diagnosis", "up")
                                           : QT_TRANSLATE_NOOP("zelk::Diagnosis", "down"));
    text += ", " + fill(tr, section.carrier ? QT_TRANSLATE_NOOP("zelk::Diagnosis", "carrier")
                                            : QT_TRANSLATE_NOOP("zelk::Diagnosis", "no carrier"));
    text +=
        ", " + fill(tr, section.multicast ? QT_TRANSLATE_NOOP("zelk::Diagnosis", "multicast")
                                          : QT_TRANSLATE_NOOP("zelk::Diagnosis", "no multicast"));
    if (section.loopback) text += ", " + fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "loopback"));
    return text;
}

const char* socketStepText(DiscoverySocketStep step) {
    switch (step) {
        case DiscoverySocketStep::Startup:
        case DiscoverySocketStep::Open:
            return "socket";
        case DiscoverySocketStep::Bind:
            return "bind";
        case DiscoverySocketStep::MulticastInterface:
            return "IP_MULTICAST_IF";
    }
    return "";
}

std::string notSearchedText(const InterfaceReport& section, const Translate& tr) {
    switch (section.notSearched) {
        case NotSearched::No:
            return "";
        case NotSearched::Loopback:
            return fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "loopback: no device is there"));
        case NotSearched::Down:
            return fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "it is down"));
        case NotSearched::NoCarrier:
            return fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                              "no carrier: no cable, or nothing at its other end"));
        case NotSearched::NoMulticast:
            return fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "it cannot send multicast"));
        case NotSearched::NotChosen:
            return fill(
                tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "it is not one of the adapters chosen"));
        case NotSearched::ByRouting:
            return fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                              "the search went by the system's routing (below)"));
        case NotSearched::SocketFailed: {
            std::string how;
            if (section.socketFailure) {
                how = socketStepText(section.socketFailure->step);
                if (section.socketFailure->systemError)
                    how += std::string(": ") + std::strerror(section.socketFailure->systemError);
            }
            return fill(tr,
                        QT_TRANSLATE_NOOP("zelk::Diagnosis", "its socket could not be set up (%1)"),
                        {how});
        }
        case NotSearched::BeyondTable:
            return fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                              "more adapters than one search can tell apart"));
        case NotSearched::CameLater:
            return fill(
                tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "it was not there when the search began"));
        case NotSearched::NoSearchYet:
            return fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "no search has ended yet"));
    }
    return "";
}

void appendSection(std::string& out, const InterfaceReport& section, const Translate& tr) {
    out +=
        section.name.empty()
            ? fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                         "The system's routing (no adapter of its own)"))
            : fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "Interface %1"), {shown(section.name)});
    out += '\n';
    if (!section.addresses.empty()) {
        out += "  " +
               fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "Address: %1"),
                    {addressesText(section)}) +
               '\n';
        out +=
            "  " +
            fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "State: %1"), {stateText(section, tr)}) +
            '\n';
    }
    if (section.notSearched == NotSearched::No)
        out += "  " + fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "Searched: yes")) + '\n';
    else
        out += "  " +
               fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "Searched: no (%1)"),
                    {notSearchedText(section, tr)}) +
               '\n';
    if (const auto& pass = section.pass) {
        if (pass->sendError != 0)
            out += "  " +
                   fill(tr,
                        QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                          "Requests sent: %1; one could not be sent: %2"),
                        {std::to_string(pass->requestsSent), std::strerror(pass->sendError)}) +
                   '\n';
        else
            out += "  " +
                   fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "Requests sent: %1"),
                        {std::to_string(pass->requestsSent)}) +
                   '\n';
        const std::size_t ignored = pass->skipped + pass->ignoredBeyondCap + pass->conflicting;
        out += "  " +
               fill(tr,
                    QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                      "Replies stored: %1, malformed: %2, ignored: %3"),
                    {std::to_string(pass->stored), std::to_string(pass->malformed),
                     std::to_string(ignored)}) +
               '\n';
    }
    if (section.disappeared)
        out += "  " +
               fill(tr, adapterGoneTemplate(adapterLossText(section.loss)), {shown(section.name)}) +
               '\n';
    if (!section.allow.empty() && !section.addresses.empty()) {
        const InterfaceAddress subnet{subnetOf(section.addresses.front()),
                                      section.addresses.front().prefix};
        out += "  " +
               fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "To let the replies in from %1:"),
                    {addressText(subnet)}) +
               '\n';
        for (const AllowCommand& command : section.allow)
            out += "    " + command.tool + ": " + command.command + '\n';
    }
}

std::string servicesText(const FirewallState& firewall, const Translate& tr) {
    if (firewall.activeServices.empty())
        return fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "none found"));
    std::string text;
    for (const std::string& service : firewall.activeServices)
        text += (text.empty() ? "" : ", ") + service;
    return text;
}

std::string dropText(const DroppingRule& rule, const Translate& tr) {
    std::string text =
        fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "family %1, table %2, chain %3: %4"),
             {shown(rule.family), shown(rule.table), shown(rule.chain), shown(rule.verdict)});
    if (rule.ruleChain != rule.chain)
        text += " " + fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "(the rule is in chain %1)"),
                           {shown(rule.ruleChain)});
    if (rule.handle >= 0)
        text += " " + fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "(handle %1)"),
                           {std::to_string(rule.handle)});
    return text;
}

std::string unreadReason(const FirewallState& firewall, const Translate& tr) {
    switch (firewall.reading) {
        case FirewallState::Reading::NoRight:
            return fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "it takes root or CAP_NET_ADMIN"));
        case FirewallState::Reading::NoProgram:
            return fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "nft is not installed"));
        case FirewallState::Reading::Cancelled:
            return fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "cancelled"));
        case FirewallState::Reading::Failed:
        case FirewallState::Reading::Read:
            break;
    }
    return shown(firewall.problem);
}

void appendFirewall(std::string& out, const FirewallState& firewall, const Translate& tr) {
    if (firewall.reading == FirewallState::Reading::Read) {
        out += firewall.dropping.empty()
                   ? fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                                "Firewall: the nftables rules were read; none of "
                                                "them drops the replies."))
                   : fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                                "Firewall: the nftables rules were read; these "
                                                "drop the replies:"));
        out += '\n';
        for (const DroppingRule& rule : firewall.dropping) out += "  " + dropText(rule, tr) + '\n';
    } else {
        out += fill(tr,
                    QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                      "Firewall: the rules could not be read (%1)."),
                    {unreadReason(firewall, tr)}) +
               '\n';
    }
    out += fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "Firewall services active: %1"),
                {servicesText(firewall, tr)}) +
           '\n';
}

}  // namespace

std::string findingText(const Finding& finding, const Translate& tr) {
    std::vector<std::string> v;
    for (const std::string& value : finding.values) v.push_back(shown(value));
    v.resize(5);
    switch (finding.kind) {
        case FindingKind::NoDevices:
            return fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                              "No device answered: the network searched may hold "
                                              "none, or their replies are stopped on the way (see "
                                              "the firewall above)."));
        case FindingKind::FirewallDrops:
            return fill(tr,
                        QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                          "The firewall drops the replies: family %1, table %2, "
                                          "chain %3 (%4). The commands above let them in."),
                        {v[0], v[1], v[2], v[3]});
        case FindingKind::FirewallUnread:
            return fill(tr,
                        QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                          "The firewall's rules could not be read; active "
                                          "firewall services: %1. As root, sudo zelkctl doctor "
                                          "reads them."),
                        {v[0].empty() ? fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "none found"))
                                      : v[0]});
        case FindingKind::ReplyPortTaken:
            if (!v[2].empty())
                return fill(tr,
                            QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                              "Another program holds the reply port %1 (%2): "
                                              "%3; the search listened on any port instead."),
                            {v[0], v[1], v[2]});
            return fill(tr,
                        QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                          "Another program holds the reply port %1 (%2); the "
                                          "search listened on any port instead."),
                        {v[0], v[1]});
        case FindingKind::AdapterGone:
            return fill(tr, adapterGoneTemplate(finding.values.size() > 1 ? finding.values[1] : ""),
                        {v[0]});
        case FindingKind::PassCut:
            return fill(tr,
                        QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                          "The search stopped after %1 s while devices were still "
                                          "answering; search again, or let it last longer "
                                          "(Discovery/MaxSeconds, zelkctl list --wait)."),
                        {v[0]});
        case FindingKind::SendFailed:
            return fill(
                tr,
                QT_TRANSLATE_NOOP("zelk::Diagnosis", "No request could be sent through %1 (%2)."),
                {v[0], v[1]});
        case FindingKind::NoUsableAdapter:
            return fill(tr,
                        QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                          "No adapter is usable (up, with carrier and multicast, "
                                          "not loopback): the search went by the system's "
                                          "routing."));
        case FindingKind::NoGroupRoute:
            return fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                              "No route leads to 224.0.5.128: a search without a "
                                              "chosen adapter sends nothing (a default route, or "
                                              "ip route add 224.0.0.0/4 dev ADAPTER, gives one)."));
        case FindingKind::RepliesUnread:
            return fill(tr,
                        QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                          "%1 datagrams came back that were no discovery "
                                          "replies (malformed, or of another kind)."),
                        {v[0]});
    }
    return "";
}

std::string reportText(const DiagnosisReport& report, const Translate& tr) {
    std::string out;
    if (report.searchRan)
        out +=
            fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "Devices found in the last search: %1"),
                 {std::to_string(report.devicesFound)});
    else
        out += fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "No search has ended yet."));
    out += '\n';
    out += report.replyPort == 0
               ? fill(tr, QT_TRANSLATE_NOOP(
                              "zelk::Diagnosis",
                              "Replies come back to: any port (Discovery/ReplyPort is 0)"))
               : fill(tr,
                      QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                        "Replies come back to: UDP port %1 (Discovery/ReplyPort)"),
                      {std::to_string(report.replyPort)});
    out += "\n\n";
    for (const InterfaceReport& section : report.interfaces) {
        appendSection(out, section, tr);
        out += '\n';
    }
    out += report.groupRoute
               ? fill(tr,
                      QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                        "Route for %1 without a chosen adapter: %2"),
                      {kDiscoveryGroup, shown(*report.groupRoute)})
               : fill(tr,
                      QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                        "Route for %1 without a chosen adapter: none"),
                      {kDiscoveryGroup});
    out += '\n';
    appendFirewall(out, report.firewall, tr);
    out += '\n';
    if (report.findings.empty()) {
        out += fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "Findings: none.")) + '\n';
        return out;
    }
    out += fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "Findings:")) + '\n';
    for (const Finding& finding : report.findings) out += "- " + findingText(finding, tr) + '\n';
    return out;
}

namespace {

using nlohmann::json;

json text(std::string_view value) {
    return toValidUtf8(value);
}

const char* notSearchedKey(NotSearched reason) {
    switch (reason) {
        case NotSearched::No:
            return "";
        case NotSearched::Loopback:
            return "loopback";
        case NotSearched::Down:
            return "down";
        case NotSearched::NoCarrier:
            return "no-carrier";
        case NotSearched::NoMulticast:
            return "no-multicast";
        case NotSearched::NotChosen:
            return "not-chosen";
        case NotSearched::ByRouting:
            return "by-routing";
        case NotSearched::SocketFailed:
            return "socket-failed";
        case NotSearched::BeyondTable:
            return "too-many-adapters";
        case NotSearched::CameLater:
            return "came-later";
        case NotSearched::NoSearchYet:
            return "no-search-yet";
    }
    return "";
}

const char* findingKey(FindingKind kind) {
    switch (kind) {
        case FindingKind::NoDevices:
            return "no-devices";
        case FindingKind::FirewallDrops:
            return "firewall-drops";
        case FindingKind::FirewallUnread:
            return "firewall-unread";
        case FindingKind::ReplyPortTaken:
            return "reply-port-taken";
        case FindingKind::AdapterGone:
            return "adapter-gone";
        case FindingKind::PassCut:
            return "search-cut";
        case FindingKind::SendFailed:
            return "send-failed";
        case FindingKind::NoUsableAdapter:
            return "no-usable-adapter";
        case FindingKind::NoGroupRoute:
            return "no-group-route";
        case FindingKind::RepliesUnread:
            return "replies-unread";
    }
    return "";
}

const char* readingKey(FirewallState::Reading reading) {
    switch (reading) {
        case FirewallState::Reading::Read:
            return "read";
        case FirewallState::Reading::NoRight:
            return "no-right";
        case FirewallState::Reading::NoProgram:
            return "no-nft";
        case FirewallState::Reading::Failed:
            return "failed";
        case FirewallState::Reading::Cancelled:
            return "cancelled";
    }
    return "";
}

json sectionJson(const InterfaceReport& section) {
    json item;
    item["name"] = section.name.empty() ? json(nullptr) : text(section.name);
    item["addresses"] = json::array();
    for (const InterfaceAddress& address : section.addresses)
        item["addresses"].push_back(
            {{"address", ipv4String(htonl(address.hostOrder))}, {"prefix", address.prefix}});
    item["up"] = section.up;
    item["carrier"] = section.carrier;
    item["multicast"] = section.multicast;
    item["loopback"] = section.loopback;
    item["searched"] = section.notSearched == NotSearched::No;
    item["notSearched"] = section.notSearched == NotSearched::No
                              ? json(nullptr)
                              : json(notSearchedKey(section.notSearched));
    item["notSearchedText"] =
        section.notSearched == NotSearched::No ? json(nullptr) : text(notSearchedText(section, {}));
    if (section.pass) {
        const AdapterPassStats& pass = *section.pass;
        item["requestsSent"] = pass.requestsSent;
        item["sendError"] = pass.sendError ? json(std::strerror(pass.sendError)) : json(nullptr);
        item["stored"] = pass.stored;
        item["malformed"] = pass.malformed;
        item["ignored"] = pass.skipped + pass.ignoredBeyondCap + pass.conflicting;
    }
    item["disappeared"] = section.disappeared;
    item["lost"] =
        section.loss == AdapterLoss::None ? json(nullptr) : json(adapterLossText(section.loss));
    item["allowCommands"] = json::object();
    for (const AllowCommand& command : section.allow)
        item["allowCommands"][command.tool] = text(command.command);
    return item;
}

}  // namespace

std::string reportJson(const DiagnosisReport& report) {
    json document;
    document["searchRan"] = report.searchRan;
    document["devicesFound"] = report.devicesFound;
    document["replyPort"] = report.replyPort;
    document["interfaces"] = json::array();
    for (const InterfaceReport& section : report.interfaces)
        document["interfaces"].push_back(sectionJson(section));
    document["groupRoute"] = report.groupRoute ? text(*report.groupRoute) : json(nullptr);
    json firewall;
    firewall["reading"] = readingKey(report.firewall.reading);
    firewall["problem"] =
        report.firewall.problem.empty() ? json(nullptr) : text(report.firewall.problem);
    firewall["dropping"] = json::array();
    for (const DroppingRule& rule : report.firewall.dropping)
        firewall["dropping"].push_back({{"family", text(rule.family)},
                                        {"table", text(rule.table)},
                                        {"chain", text(rule.chain)},
                                        {"ruleChain", text(rule.ruleChain)},
                                        {"verdict", text(rule.verdict)},
                                        {"handle", rule.handle}});
    firewall["activeServices"] = report.firewall.activeServices;
    document["firewall"] = firewall;
    document["findings"] = json::array();
    for (const Finding& finding : report.findings)
        document["findings"].push_back(
            {{"kind", findingKey(finding.kind)}, {"text", text(findingText(finding))}});
    // ASCII only: every other character as a \u escape, so no byte of it acts on a terminal.
    return document.dump(2, ' ', true) + '\n';
}

}  // namespace zelk::diagnosis
