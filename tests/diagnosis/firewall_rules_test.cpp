// Rulesets as nft -j list ruleset prints them (iptables-nft rules among them), and what the
// reader takes for a drop of the discovery replies.
#include "diagnosis/firewall_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace zelk::diagnosis {
namespace {

// A ruleset of one inet table "t" with a base chain "input" (its policy given) and a
// regular chain "sub", each with the rules given as JSON expression lists.
std::string ruleset(const std::string& policy, const std::vector<std::string>& inputRules,
                    const std::vector<std::string>& subRules = {},
                    const std::string& family = "inet", const std::string& hook = "input") {
    // The values are spliced into raw strings unescaped, so each has to be free of quotes and
    // backslashes; an expression list has to be finished JSON.
    std::string text = R"({"nftables": [{"metainfo": {"json_schema_version": 1}},)";
    text += R"({"table": {"family": ")" + family + R"(", "name": "t", "handle": 1}},)";
    text += R"({"chain": {"family": ")" + family + R"(", "table": "t", "name": "input",)" +
            R"( "handle": 1, "type": "filter", "hook": ")" + hook + R"(", "prio": 0,)" +
            R"( "policy": ")" + policy + R"("}},)";
    // Without a hook this chain sees no packet of its own; its rules count when a rule jumps to
    // it.
    text +=
        R"({"chain": {"family": ")" + family + R"(", "table": "t", "name": "sub", "handle": 2}})";
    // Runs on across both chains, so input's rules get 10, 11 and so on and sub's rules follow; no
    // two share a handle.
    long handle = 10;
    auto add = [&](const std::string& chain, const std::vector<std::string>& rules) {
        for (const std::string& expr : rules)
            text += R"(,{"rule": {"family": ")" + family + R"(", "table": "t", "chain": ")" +
                    chain + R"(", "handle": )" + std::to_string(handle++) + R"(, "expr": )" + expr +
                    "}}";
    };
    add("input", inputRules);
    add("sub", subRules);
    return text + "]}";
}

const std::string kSport2362 =
    R"({"match": {"op": "==", "left": {"payload": {"protocol": "udp", "field": "sport"}}, "right": 2362}})";
const std::string kUdp =
    R"({"match": {"op": "==", "left": {"meta": {"key": "l4proto"}}, "right": "udp"}})";
// Replies to a multicast request come from the device's own address, so connection tracking does
// not take them as established, and a rule like this does not let them in.
const std::string kEstablished =
    R"({"match": {"op": "in", "left": {"ct": {"key": "state"}}, "right": ["established", "related"]}})";
const std::string kLo =
    R"({"match": {"op": "==", "left": {"meta": {"key": "iifname"}}, "right": "lo"}})";
const std::string kTcp22 =
    R"({"match": {"op": "==", "left": {"payload": {"protocol": "tcp", "field": "dport"}}, "right": 22}})";
const std::string kSaddr =
    R"({"match": {"op": "==", "left": {"payload": {"protocol": "ip", "field": "saddr"}}, "right": {"prefix": {"addr": "10.0.0.0", "len": 8}}}})";
// right is inserted as JSON, so it can be a number such as 5000 or an object such as a range.
std::string dport(const std::string& right) {
    return R"({"match": {"op": "==", "left": {"payload": {"protocol": "udp", "field": "dport"}}, "right": )" +
           right + "}}";
}
// Keeps the order of the expressions: nftables evaluates them from left to right, and the verdict
// at the end applies when the matches before it hold.
std::string rule(const std::vector<std::string>& exprs) {
    std::string text = "[";
    for (std::size_t i = 0; i < exprs.size(); ++i) text += (i ? "," : "") + exprs[i];
    return text + "]";
}
const std::string kDrop = R"({"drop": null})";
const std::string kAccept = R"({"accept": null})";
const std::string kReject = R"({"reject": {"type": "icmpx", "expr": "port-unreachable"}})";
const std::string kCounter = R"({"counter": {"packets": 0, "bytes": 0}})";
const std::string kJumpSub = R"({"jump": {"target": "sub"}})";

// replyPort 0 means that no fixed port is set, so the destination of the replies is not known
// beforehand; an accept for a single port such as 53 then does not cover them.
struct Case {
    const char* what;
    std::string json;
    std::uint16_t replyPort;
    // The verdict of the one drop expected, with the chain holding it; empty: none.
    std::string verdict;
    std::string ruleChain;
};

class RulesetCases : public ::testing::TestWithParam<Case> {};

TEST_P(RulesetCases, NamesTheRuleThatDropsTheReplies) {
    const Case& c = GetParam();
    const RulesetReading reading = readRuleset(c.json, c.replyPort);
    ASSERT_TRUE(reading.parsed) << reading.problem;
    // Returning here keeps front() below from being called on an empty list. The front() in the
    // message is evaluated when the check fails, and then the list has an entry.
    if (c.verdict.empty()) {
        EXPECT_TRUE(reading.dropping.empty()) << reading.dropping.front().verdict;
        return;
    }
    ASSERT_EQ(reading.dropping.size(), 1u);
    const DroppingRule& drop = reading.dropping.front();
    EXPECT_EQ(drop.table, "t");
    // chain names the base chain where the walk began and ruleChain the one holding the rule: for
    // the jump case these are input and sub.
    EXPECT_EQ(drop.chain, "input");
    EXPECT_EQ(drop.verdict, c.verdict);
    EXPECT_EQ(drop.ruleChain, c.ruleChain);
}

// The walk goes down input until a rule settles the replies, else the policy does. None of the
// desktop accepts fits a UDP reply from the network, so the policy drops it. A condition not
// judged, here the source address, is treated unevenly: with an accept it ends the walk with no
// drop named, with a drop it counts if the same rule names the port. In the set case 2362 lies
// within 2000 to 3000. With no port fixed, an accept for 1024 to 65535 covers the replies.
INSTANTIATE_TEST_SUITE_P(
    Rulesets, RulesetCases,
    ::testing::Values(
        Case{"a drop on udp sport 2362", ruleset("accept", {rule({kSport2362, kDrop})}), 0, "drop",
             "input"},
        // iptables-nft: -p udp --sport 2362 -j REJECT
        Case{"iptables-nft reject",
             ruleset("accept", {rule({kUdp, kSport2362, kCounter, kReject})}), 0, "reject",
             "input"},
        Case{
            "sport in a set with a range",
            ruleset(
                "accept",
                {rule(
                    {R"({"match": {"op": "==", "left": {"payload": {"protocol": "udp", "field": "sport"}}, "right": {"set": [53, {"range": [2000, 3000]}]}}})",
                     kDrop})}),
            0, "drop", "input"},
        Case{
            "another source port is no drop of the replies",
            ruleset(
                "accept",
                {rule(
                    {R"({"match": {"op": "==", "left": {"payload": {"protocol": "udp", "field": "sport"}}, "right": 53}})",
                     kDrop})}),
            0, "", ""},
        Case{"a policy drop with the usual desktop accepts",
             ruleset("drop", {rule({kEstablished, kAccept}), rule({kLo, kAccept}),
                              rule({kTcp22, kAccept})}),
             0, "policy drop", "input"},
        Case{"a policy drop with an accept for the replies",
             ruleset("drop", {rule({kUdp, kSport2362, kAccept})}), 0, "", ""},
        Case{"an accept before the drop wins",
             ruleset("accept", {rule({kSport2362, kAccept}), rule({kSport2362, kDrop})}), 0, "",
             ""},
        Case{"an accept with a condition not judged ends the walk",
             ruleset("drop", {rule({kSaddr, kAccept})}), 0, "", ""},
        Case{"a drop with a condition not judged is named when it names the port",
             ruleset("accept", {rule({kSaddr, kSport2362, kDrop})}), 0, "drop", "input"},
        Case{"a drop with only a condition not judged is not named",
             ruleset("accept", {rule({kSaddr, kDrop})}), 0, "", ""},
        Case{"a drop at the end of the chain",
             ruleset("accept", {rule({kTcp22, kAccept}), rule({kCounter, kDrop})}), 0, "drop",
             "input"},
        Case{"a drop in a chain jumped to",
             ruleset("accept", {rule({kUdp, kJumpSub})}, {rule({kSport2362, kDrop})}), 0, "drop",
             "sub"},
        Case{"a reply port dropped", ruleset("accept", {rule({dport("5000"), kDrop})}), 5000,
             "drop", "input"},
        Case{"a reply port accepted before a policy drop",
             ruleset("drop", {rule({dport("5000"), kAccept})}), 5000, "", ""},
        Case{"a port accepted that is not the reply port",
             ruleset("drop", {rule({dport("53"), kAccept})}), 0, "policy drop", "input"},
        Case{"the ephemeral ports accepted let replies to any port in",
             ruleset("drop", {rule({dport(R"({"range": [1024, 65535]})"), kAccept})}), 0, "", ""},
        Case{"an output chain does not see the replies", ruleset("drop", {}, {}, "inet", "output"),
             0, "", ""},
        Case{"an ip6 table does not see them", ruleset("drop", {}, {}, "ip6"), 0, "", ""}),
    [](const ::testing::TestParamInfo<Case>& info) {
        // Two descriptions that differ in punctuation alone would become the same name, which
        // GoogleTest rejects.
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(Ruleset, WhatIsNotNftablesJsonIsSaidSo) {
    // Four ways to be wrong: no text, nft's plain form instead of its JSON, JSON without the
    // expected object, and an nftables member that is no array.
    for (const char* text : {"", "table inet t {}", "[1, 2]", R"({"nftables": 3})"}) {
        const RulesetReading reading = readRuleset(text, 0);
        EXPECT_FALSE(reading.parsed) << text;
        EXPECT_FALSE(reading.problem.empty()) << text;
    }
}

// One value of the wrong type makes the whole reading fail, even in a rule after a readable chain.
// Tried are a number as family, a text as handle, and numbers as op and jump target.
TEST(Ruleset, ValuesOfAnotherTypeAreAProblemNotACrash) {
    for (
        const char* text :
        {R"({"nftables": [{"chain": {"family": 4, "table": "t", "name": "input"}}]})",
         R"({"nftables": [{"chain": {"family": "inet", "table": "t", "name": "input", "hook": "input", "policy": "drop"}},
                           {"rule": {"family": "inet", "table": "t", "chain": "input", "handle": "x", "expr": [{"drop": null}]}}]})",
         R"({"nftables": [{"chain": {"family": "inet", "table": "t", "name": "input", "hook": "input"}},
                           {"rule": {"family": "inet", "table": "t", "chain": "input", "expr": [{"match": {"op": 1, "left": {"meta": {"key": "l4proto"}}, "right": "udp"}}, {"jump": {"target": 7}}]}}]})"}) {
        const RulesetReading reading = readRuleset(text, 0);
        EXPECT_FALSE(reading.parsed) << text;
        EXPECT_EQ(reading.problem, "the ruleset holds a value of an unexpected type") << text;
    }
}

TEST(Ruleset, ALoopOfJumpsEnds) {
    // input jumps to sub and sub jumps back to input, so a walk that followed jumps without a
    // bound would not return. No rule drops and the policy is accept, so the list stays empty.
    const std::string loop =
        ruleset("accept", {rule({kJumpSub})}, {rule({R"({"jump": {"target": "input"}})"})});
    EXPECT_TRUE(readRuleset(loop, 0).dropping.empty());
}

}  // namespace
}  // namespace zelk::diagnosis
