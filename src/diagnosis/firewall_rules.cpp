/*
 * Decides from nftables JSON which base chains drop the replies. readRuleset parses the text, and
 * readChains sorts chains and rules by family, then starts a FamilyWalk at each base chain on the
 * input path. For every rule it comes to, the walk asks viewRule for a fit and a verdict; viewRule
 * combines the fits that matchFit and positiveFit give for the single matches. The rules are kept
 * as pointers into the parsed document, so the document has to outlive the walks.
 */
#include "diagnosis/firewall_rules.h"

#include <map>
#include <nlohmann/json.hpp>

#include "protocol/packet_format.h"

namespace zelk::diagnosis {
namespace {

using nlohmann::json;

// Linux's default ip_local_port_range.
constexpr long kEphemeralFirst = 32768;
constexpr long kEphemeralLast = 60999;

// How one match of a rule stands to the replies.
enum class Fit {
    // Counted apart from Any because a rule that names the port may be taken for a drop even when
    // another of its matches is Unknown.
    Ours,     // names the replies' port: they match
    Any,      // holds for them (udp, connection state new)
    Not,      // surely not them
    Unknown,  // cannot be told from the rule alone
};

// One chain with its rules in the order nft lists them, which is the order they are evaluated in.
// hook and policy stay empty for a chain that is only reached by jump or goto.
struct Chain {
    std::string hook;
    std::string policy;
    // Not owned: these point at the rule objects inside the parsed document.
    std::vector<const json*> rules;
};
using ChainKey = std::pair<std::string, std::string>;  // table, chain of one family

// Tests a number against the right side of a match: a single value, an inclusive range, or a set
// or list whose elements are tested by recursion. For {"set": [22, {"range": [2000, 3000]}]} and
// 2362, 22 fails and the range holds, so the result is true. Other shapes give false.
bool contains(const json& right, long value) {
    if (right.is_number_integer()) return right.get<long>() == value;
    if (right.is_object() && right.contains("range")) {
        const json& range = right["range"];
        return range.is_array() && range.size() == 2 && range[0].is_number_integer() &&
               range[1].is_number_integer() && range[0].get<long>() <= value &&
               value <= range[1].get<long>();
    }
    if (right.is_object() && right.contains("set") && right["set"].is_array()) {
        for (const json& element : right["set"])
            if (contains(element, value)) return true;
        return false;
    }
    if (right.is_array()) {
        for (const json& element : right)
            if (contains(element, value)) return true;
    }
    return false;
}

// A string such as "@blocked" refers to a named set, whose elements are not in the rule itself.
bool namesSet(const json& right) {
    return right.is_string() && !right.get<std::string>().empty() &&
           right.get<std::string>()[0] == '@';
}

bool containsText(const json& right, const std::string& text) {
    if (right.is_string()) return right.get<std::string>() == text;
    const json* list = &right;
    if (right.is_object() && right.contains("set")) list = &right["set"];
    if (!list->is_array()) return false;
    for (const json& element : *list)
        if (element.is_string() && element.get<std::string>() == text) return true;
    return false;
}

// A match's fit when its operator is equality or membership; negated by != below.
Fit positiveFit(const json& left, const json& right, std::uint16_t replyPort) {
    // Has to come first: the tests below would find no value in the set's name and answer Not,
    // which is a sure answer, though the set may well hold the port.
    if (namesSet(right)) return Fit::Unknown;
    if (left.contains("payload")) {
        const json& payload = left["payload"];
        const std::string protocol = payload.value("protocol", "");
        const std::string field = payload.value("field", "");
        // "th" is nft's name for a transport header match that does not fix the protocol; its
        // ports are at the same place as those of UDP.
        if (protocol == "udp" || protocol == "th") {
            // sport is the device's side of the reply, so it is compared with the discovery port;
            // dport is this host's side and is compared with replyPort.
            if (field == "sport") return contains(right, kDiscoveryPort) ? Fit::Ours : Fit::Not;
            if (field == "dport") {
                // Any port: the replies come to one the system picks from its ephemeral
                // range, which only a rule covering that whole range surely takes.
                if (replyPort == 0)
                    return contains(right, kEphemeralFirst) && contains(right, kEphemeralLast)
                               ? Fit::Any
                               : Fit::Not;
                return contains(right, replyPort) ? Fit::Ours : Fit::Not;
            }
            return Fit::Unknown;
        }
        // The protocol may be written as a name or as a number; 17 is UDP's.
        if (protocol == "ip" && field == "protocol")
            return containsText(right, "udp") || contains(right, 17) ? Fit::Any : Fit::Not;
        if (protocol == "ip6") return Fit::Not;
        // A field of another protocol (tcp dport 22) implies that protocol.
        if (protocol == "tcp" || protocol == "icmp" || protocol == "sctp" || protocol == "icmpv6")
            return Fit::Not;
        return Fit::Unknown;
    }
    if (left.contains("meta")) {
        const std::string key = left["meta"].value("key", "");
        if (key == "l4proto")
            return containsText(right, "udp") || contains(right, 17) ? Fit::Any : Fit::Not;
        // The replies are IPv4, so in an inet chain a rule limited to ipv6 cannot take them.
        if (key == "nfproto") return containsText(right, "ipv4") ? Fit::Any : Fit::Not;
        // Device replies never come over loopback.
        if (key == "iif" || key == "iifname")
            return containsText(right, "lo") ? Fit::Not : Fit::Unknown;
        return Fit::Unknown;
    }
    // The state may be one name or a list. A rule for established and related gives Not, so the
    // usual accept for those does not end the walk; one that lists new gives Any.
    if (left.contains("ct") && left["ct"].value("key", "") == "state")
        return containsText(right, "new") ? Fit::Any : Fit::Not;
    return Fit::Unknown;
}

// Applies the operator to the positive fit. iifname "lo" is Not, so iifname != "lo" becomes Any;
// with replyPort 5000, udp dport 5000 is Ours, so udp dport != 5000 becomes Not. Unknown stays
// Unknown when negated, and so does a match with any other operator, such as <.
Fit matchFit(const json& match, std::uint16_t replyPort) {
    if (!match.is_object() || !match.contains("left") || !match.contains("right"))
        return Fit::Unknown;
    const json& left = match["left"];
    if (!left.is_object()) return Fit::Unknown;
    const std::string op = match.value("op", "==");
    const Fit fit = positiveFit(left, match["right"], replyPort);
    if (op == "==" || op == "in") return fit;
    if (op == "!=") {
        if (fit == Fit::Not) return Fit::Any;
        if (fit == Fit::Ours || fit == Fit::Any) return Fit::Not;
    }
    return Fit::Unknown;
}

enum class Verdict { None, Accept, Drop, Reject, Jump, Goto, Return };

// What the walk needs to know of a rule. fit is Any for a rule without matches, since such a rule
// takes every packet.
struct RuleView {
    Fit fit = Fit::Any;  // the rule's matches together
    bool namesPort = false;
    Verdict verdict = Verdict::None;
    std::string target;
};

// Folds the statements of a rule into one view. The matches must all hold, so a single Not settles
// the fit, and Unknown only replaces Any. Ours sets namesPort and leaves fit alone: udp dport 5000
// with a source address ends as Unknown with namesPort set. Statements not named here, such as
// counter, change nothing.
RuleView viewRule(const json& rule, std::uint16_t replyPort) {
    RuleView view;
    if (!rule.contains("expr") || !rule["expr"].is_array()) return view;
    for (const json& expr : rule["expr"]) {
        if (!expr.is_object()) continue;
        if (expr.contains("match")) {
            const Fit fit = matchFit(expr["match"], replyPort);
            if (fit == Fit::Not) view.fit = Fit::Not;
            if (fit == Fit::Ours) view.namesPort = true;
            if (fit == Fit::Unknown && view.fit != Fit::Not) view.fit = Fit::Unknown;
        } else if (expr.contains("accept")) {
            view.verdict = Verdict::Accept;
        } else if (expr.contains("drop")) {
            view.verdict = Verdict::Drop;
        } else if (expr.contains("reject")) {
            view.verdict = Verdict::Reject;
        } else if (expr.contains("jump") || expr.contains("goto")) {
            const bool jump = expr.contains("jump");
            const json& to = expr[jump ? "jump" : "goto"];
            view.verdict = jump ? Verdict::Jump : Verdict::Goto;
            view.target = to.is_object() ? to.value("target", "") : "";
        } else if (expr.contains("return")) {
            view.verdict = Verdict::Return;
        } else if (expr.contains("xt") || expr.contains("vmap")) {
            // An iptables extension or a verdict map: what it does cannot be told here.
            if (view.fit != Fit::Not) view.fit = Fit::Unknown;
        }
    }
    return view;
}

// Walks the chains of one family. Table names are unique only within a family, and a jump stays
// within its table, so the caller builds one walk for each family's map.
class FamilyWalk {
  public:
    FamilyWalk(const std::map<ChainKey, Chain>& chains, std::uint16_t replyPort)
        : m_chains(chains), m_replyPort(replyPort) {}

    // Continue means the chain ended without a decision: the caller of a jump goes on with its
    // next rule, and a base chain falls back to its policy.
    struct Outcome {
        enum class Kind { Continue, Accepted, Dropped } kind = Kind::Continue;
        std::string ruleChain;
        std::string verdict;
        long handle = -1;
    };

    // Follows one chain and returns the first decision. A missing chain gives Continue, as does
    // running off the end.
    Outcome walk(const std::string& table, const std::string& chain, int depth = 0) const {
        const auto found = m_chains.find({table, chain});
        // nft itself refuses loops; the bound keeps a hand-made ruleset from recursing.
        if (found == m_chains.end() || depth > 16) return {};
        for (const json* rule : found->second.rules) {
            const RuleView view = viewRule(*rule, m_replyPort);
            // A rule without a verdict, such as one that only counts or logs, lets the packet go
            // on to the next rule.
            if (view.fit == Fit::Not || view.verdict == Verdict::None) continue;
            const bool sure = view.fit == Fit::Any;
            switch (view.verdict) {
                case Verdict::Accept:
                    // An accept that may take them ends the walk: no drop is then sure.
                    return {Outcome::Kind::Accepted, chain, "accept", rule->value("handle", -1L)};
                case Verdict::Drop:
                case Verdict::Reject:
                    if (sure || view.namesPort)
                        return {Outcome::Kind::Dropped, chain,
                                view.verdict == Verdict::Drop ? "drop" : "reject",
                                rule->value("handle", -1L)};
                    continue;
                case Verdict::Jump:
                case Verdict::Goto: {
                    if (!sure && !view.namesPort) {
                        // Where they might go is not sure: a drop there would not be either.
                        continue;
                    }
                    const Outcome inner = walk(table, view.target, depth + 1);
                    // A decision inside ends the walk for both. Without one, a jump comes back to
                    // the rule after it, while a goto does not: control passes to whoever called
                    // this chain, so Continue is handed on.
                    if (inner.kind != Outcome::Kind::Continue || view.verdict == Verdict::Goto)
                        return inner;
                    continue;
                }
                case Verdict::Return:
                    // Leaves this chain only. After a jump the calling chain goes on, and in a
                    // base chain the policy decides.
                    if (sure) return {};
                    continue;
                case Verdict::None:
                    continue;
            }
        }
        return {};
    }

  private:
    // A reference, so the map must outlive the walk; readChains holds both in the same scope.
    const std::map<ChainKey, Chain>& m_chains;
    std::uint16_t m_replyPort;
};

bool onInputPath(const std::string& family, const std::string& hook) {
    if (family == "ip" || family == "inet") return hook == "input" || hook == "prerouting";
    if (family == "netdev") return hook == "ingress";
    return false;
}

// Expects document["nftables"] to be an array, which readRuleset has checked. Works in two passes,
// because a rule may jump to a chain listed further down; walking only starts when every chain is
// filled.
void readChains(const json& document, std::uint16_t replyPort, RulesetReading& reading) {
    reading.parsed = true;
    std::map<std::string, std::map<ChainKey, Chain>> families;
    std::vector<std::pair<std::string, ChainKey>> baseChains;
    for (const json& item : document["nftables"]) {
        if (!item.is_object()) continue;
        if (item.contains("chain") && item["chain"].is_object()) {
            const json& chain = item["chain"];
            const std::string family = chain.value("family", "");
            const ChainKey key{chain.value("table", ""), chain.value("name", "")};
            // Chains and rules both reach their entry through operator[], which creates it when
            // needed, so it does not matter which of them is listed first.
            Chain& entry = families[family][key];
            entry.hook = chain.value("hook", "");
            entry.policy = chain.value("policy", "");
            if (onInputPath(family, entry.hook)) baseChains.push_back({family, key});
        } else if (item.contains("rule") && item["rule"].is_object()) {
            const json& rule = item["rule"];
            const ChainKey key{rule.value("table", ""), rule.value("chain", "")};
            families[rule.value("family", "")][key].rules.push_back(&rule);
        }
    }
    // Each base chain is judged by itself: an accept in one does not save a packet from a drop in
    // another, so several can be reported.
    for (const auto& [family, key] : baseChains) {
        const auto& chains = families[family];
        const FamilyWalk walk(chains, replyPort);
        const FamilyWalk::Outcome outcome = walk.walk(key.first, key.second);
        // An Accepted outcome adds nothing. Continue means no rule decided, and only then does the
        // policy count; a chain without a policy entry has an empty one and is not reported.
        if (outcome.kind == FamilyWalk::Outcome::Kind::Dropped)
            reading.dropping.push_back({family, key.first, key.second, outcome.ruleChain,
                                        outcome.verdict, outcome.handle});
        else if (outcome.kind == FamilyWalk::Outcome::Kind::Continue &&
                 chains.at(key).policy == "drop")
            reading.dropping.push_back(
                {family, key.first, key.second, key.second, "policy drop", -1});
    }
}

}  // namespace

RulesetReading readRuleset(std::string_view text, std::uint16_t replyPort) {
    RulesetReading reading;
    // With exceptions turned off, bad JSON gives a discarded value, which the next test turns into
    // a problem text.
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("nftables") ||
        !document["nftables"].is_array()) {
        reading.problem = "the ruleset is not nftables JSON";
        return reading;
    }
    // The typed reads in readChains and below throw when a value has the wrong type. The reading
    // is reset afterwards because parsed was already set and some drops may already be listed.
    try {
        readChains(document, replyPort, reading);
    } catch (const json::exception&) {
        // A value of another type than nft writes (a number for a name): no guess at the rest.
        reading = {};
        reading.problem = "the ruleset holds a value of an unexpected type";
    }
    return reading;
}

}  // namespace zelk::diagnosis
