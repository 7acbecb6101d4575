/*
 * Turns a finished DiagnosisReport into indented JSON. reportJson fills the document from the top,
 * calls sectionJson for each interface, and writes enum values as fixed keys beside the sentences
 * meant for people. Text from the system goes through text() before it enters the document, as the
 * final dump refuses invalid UTF-8. Values that are not there are mostly written as null, so a
 * reader finds the same keys in each report, apart from the search counts of an interface without
 * a pass.
 */
#include <cstring>
#include <nlohmann/json.hpp>

#include "diagnosis/report_sections.h"
#include "diagnosis/report_text.h"
#include "export/device_text.h"
#include "net/local_adapters.h"
#include "protocol/device_record.h"

namespace zelk::diagnosis {
namespace {

using nlohmann::json;

// Names of adapters, tables and chains are plain bytes to the system. dump throws on a string that
// is not valid UTF-8, even when it escapes everything beyond ASCII, so one odd name would cost the
// whole report.
json text(std::string_view value) {
    return toValidUtf8(value);
}

// These keys are output that other programs may compare, so changing one changes the format; the
// wording for people comes from notSearchedText. The switch has no default, which lets a compiler
// warn when a new reason has no key. The final return is for a value outside the enum.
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

// Follows the same scheme as notSearchedKey. Some keys differ from the enumerator's name, such as
// search-cut for PassCut, so they cannot be derived from it.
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

// Describes one interface. The json(nullptr) in the conditionals gives both branches the same
// type, which the operator needs.
json sectionJson(const InterfaceReport& section) {
    json item;
    item["name"] = section.name.empty() ? json(nullptr) : text(section.name);
    // Set to an array first, so an interface without addresses shows [] and not null.
    item["addresses"] = json::array();
    for (const InterfaceAddress& address : section.addresses)
        item["addresses"].push_back(
            {{"address", adapterAddressText(address.hostOrder)}, {"prefix", address.prefix}});
    item["up"] = section.up;
    item["carrier"] = section.carrier;
    item["multicast"] = section.multicast;
    item["loopback"] = section.loopback;
    // searched and notSearched come from the same field and cannot disagree: when searched is
    // true, the reason and its text are null.
    item["searched"] = section.notSearched == NotSearched::No;
    item["notSearched"] = section.notSearched == NotSearched::No
                              ? json(nullptr)
                              : json(notSearchedKey(section.notSearched));
    item["notSearchedText"] =
        section.notSearched == NotSearched::No ? json(nullptr) : text(notSearchedText(section, {}));
    // Without a pass these keys are left out altogether, so a missing count differs from a count
    // of 0.
    if (section.pass) {
        const AdapterPassStats& pass = *section.pass;
        item["requestsSent"] = pass.requestsSent;
        // sendError holds an errno value, with 0 for no error; the report carries its message, not
        // the number.
        item["sendError"] = pass.sendError ? json(std::strerror(pass.sendError)) : json(nullptr);
        item["stored"] = pass.stored;
        item["malformed"] = pass.malformed;
        // Three separate counters are added up: 2 skipped, 1 beyond the cap and 1 conflicting give
        // 4. malformed is not part of the sum.
        item["ignored"] = pass.skipped + pass.ignoredBeyondCap + pass.conflicting;
    }
    item["disappeared"] = section.disappeared;
    item["lost"] =
        section.loss == AdapterLoss::None ? json(nullptr) : json(adapterLossText(section.loss));
    // An object keyed by tool, so a second command for the same tool would replace the first. It
    // stays {} when there is nothing to allow.
    item["allowCommands"] = json::object();
    for (const AllowCommand& command : section.allow)
        item["allowCommands"][command.tool] = text(command.command);
    return item;
}

}  // namespace

// The json type keeps object keys sorted, so the output is in alphabetical order whatever the
// order of the assignments here.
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
    // Each inner pair starts with a string, so the library builds an object from the braces.
    // handle is -1 when the drop comes from a chain's policy and not from a rule.
    for (const DroppingRule& rule : report.firewall.dropping)
        firewall["dropping"].push_back({{"family", text(rule.family)},
                                        {"table", text(rule.table)},
                                        {"chain", text(rule.chain)},
                                        {"ruleChain", text(rule.ruleChain)},
                                        {"verdict", text(rule.verdict)},
                                        {"handle", rule.handle}});
    firewall["activeServices"] = report.firewall.activeServices;
    // Copies the object, so everything in firewall has to be set before this.
    document["firewall"] = firewall;
    document["findings"] = json::array();
    for (const Finding& finding : report.findings)
        document["findings"].push_back(
            {{"kind", findingKey(finding.kind)}, {"text", text(findingText(finding))}});
    // ASCII only: every other character as a \u escape, so no byte of it acts on a terminal.
    return document.dump(2, ' ', true) + '\n';
}

}  // namespace zelk::diagnosis
