/*
 * Turns an interface's report and the firewall's state into translated lines added to the end of
 * the caller's string. Control runs from the two append functions down to helpers that each word
 * one phrase, and fill puts those phrases into the numbered places of a larger template. Which
 * lines appear depends on the data: an interface without an address, a recorded pass or allow
 * commands goes without those lines. Nothing is kept between calls, so the order of the text is
 * the order of the calls.
 */
#include "diagnosis/report_sections.h"

#include <cstring>

#include "diagnosis/report_wording.h"

namespace zelk::diagnosis {
namespace {

std::string addressesText(const InterfaceReport& section) {
    std::string text;
    for (const InterfaceAddress& address : section.addresses)
        text += (text.empty() ? "" : ", ") + addressText(address);
    return text;
}

// Up, carrier and multicast are worded both ways, so that a missing one is seen, while loopback is
// named only when set. A working adapter gives "up, carrier, multicast".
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

// The failed step as the name of a call or option, left untranslated; Startup and Open both come
// out as "socket".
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

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new reason here. The empty text at the end serves a value outside the cases.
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
            // Names the step and then the system's error: a bind that failed with EADDRINUSE reads
            // "bind: Address already in use" on Linux. A systemError of 0 leaves the step alone,
            // since strerror(0) would add a text that reads like success.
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

namespace {

// An indented line of a section.
void appendLine(std::string& out, const std::string& text, const char* indent = "  ") {
    out += indent + text + '\n';
}

void appendPassFigures(std::string& out, const AdapterPassStats& pass, const Translate& tr) {
    if (pass.sendError != 0)
        appendLine(out, fill(tr,
                             QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                               "Requests sent: %1; one could not be sent: %2"),
                             {std::to_string(pass.requestsSent), std::strerror(pass.sendError)}));
    else
        appendLine(out, fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "Requests sent: %1"),
                             {std::to_string(pass.requestsSent)}));
    // Three counts are shown as one: 2 skipped, 3 beyond the cap and 1 conflicting read as
    // "ignored: 6". Malformed replies have their own number in the line and are not part of this
    // sum.
    const std::size_t ignored = pass.skipped + pass.ignoredBeyondCap + pass.conflicting;
    appendLine(out, fill(tr,
                         QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                           "Replies stored: %1, malformed: %2, ignored: %3"),
                         {std::to_string(pass.stored), std::to_string(pass.malformed),
                          std::to_string(ignored)}));
}

void appendAllowCommands(std::string& out, const InterfaceReport& section, const Translate& tr) {
    // Needs both a command to show and an address to name the subnet by; the check also keeps
    // front() below from being called on an empty list.
    if (section.allow.empty() || section.addresses.empty()) return;
    // Only the first address is used, so an interface with several gets a heading for one subnet.
    // The prefix is carried over because addressText prints it after the subnet.
    const InterfaceAddress subnet{subnetOf(section.addresses.front()),
                                  section.addresses.front().prefix};
    appendLine(out, fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "To let the replies in from %1:"),
                         {addressText(subnet)}));
    // Two spaces deeper than the heading, so that the commands read as its items.
    for (const AllowCommand& command : section.allow)
        appendLine(out, command.tool + ": " + command.command, "    ");
}

}  // namespace

void appendInterfaceSection(std::string& out, const InterfaceReport& section, const Translate& tr) {
    // An empty name marks the section for the system's own routing, which has no adapter to name
    // and gets a heading without a numbered place.
    out +=
        section.name.empty()
            ? fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis",
                                         "The system's routing (no adapter of its own)"))
            : fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "Interface %1"), {shown(section.name)});
    out += '\n';
    // The state is written only along with an address; a section without one goes straight from
    // its heading to the Searched line.
    if (!section.addresses.empty()) {
        appendLine(out, fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "Address: %1"),
                             {addressesText(section)}));
        appendLine(out, fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "State: %1"),
                             {stateText(section, tr)}));
    }
    // No means that there is no reason against searching, so the interface was searched. Testing
    // for it here keeps the empty text of notSearchedText out of the brackets.
    if (section.notSearched == NotSearched::No)
        appendLine(out, fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "Searched: yes")));
    else
        appendLine(out, fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "Searched: no (%1)"),
                             {notSearchedText(section, tr)}));
    // Depends on the recorded pass and not on notSearched, so figures that exist are shown
    // whichever line came before.
    if (section.pass) appendPassFigures(out, *section.pass, tr);
    // The loss is turned into its text first because adapterGoneTemplate chooses the sentence by
    // that text. The template comes back with %1 still open, and fill puts the name in.
    if (section.disappeared)
        appendLine(out, fill(tr, adapterGoneTemplate(adapterLossText(section.loss)),
                             {shown(section.name)}));
    appendAllowCommands(out, section, tr);
}

namespace {

std::string servicesText(const FirewallState& firewall, const Translate& tr) {
    // An empty list gets words of its own, so that the report's line does not stop at its colon.
    if (firewall.activeServices.empty())
        return fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "none found"));
    std::string text;
    for (const std::string& service : firewall.activeServices)
        text += (text.empty() ? "" : ", ") + service;
    return text;
}

// Builds for example "family inet, table filter, chain input: drop (handle 7)". Each text taken
// from the rule goes through shown before it is put in.
std::string dropText(const DroppingRule& rule, const Translate& tr) {
    std::string text =
        fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "family %1, table %2, chain %3: %4"),
             {shown(rule.family), shown(rule.table), shown(rule.chain), shown(rule.verdict)});
    // Added only when the rule sits in another chain than the one already named; otherwise the
    // same name would appear twice.
    if (rule.ruleChain != rule.chain)
        text += " " + fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "(the rule is in chain %1)"),
                           {shown(rule.ruleChain)});
    // A negative handle means there is none to show; 0 is printed like any other number.
    if (rule.handle >= 0)
        text += " " + fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "(handle %1)"),
                           {std::to_string(rule.handle)});
    return text;
}

// Called only when the rules were not read, so Read is listed just to complete the switch. Failed
// leads to the recorded problem text, which is escaped but not translated.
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

}  // namespace

void appendFirewallSection(std::string& out, const FirewallState& firewall, const Translate& tr) {
    // Rules that were read and drop nothing are worded apart from rules that could not be read, so
    // that an unknown state is not taken for a clear one.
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
    // Written whether or not the rules were read, as the services are a separate list in the
    // state.
    out += fill(tr, QT_TRANSLATE_NOOP("zelk::Diagnosis", "Firewall services active: %1"),
                {servicesText(firewall, tr)}) +
           '\n';
}

}  // namespace zelk::diagnosis
