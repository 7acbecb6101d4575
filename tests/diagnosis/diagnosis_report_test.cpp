// The report's sections and findings from what was observed: interfaces, the search's
// sockets and figures, the route and the firewall.
#include "diagnosis/diagnosis_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "diagnosis/report_text.h"

namespace zelk::diagnosis {
namespace {

InterfaceState interface(const char* name, std::uint32_t hostOrder, bool carrier = true,
                         bool multicast = true, bool loopback = false) {
    return {name, hostOrder, loopback ? 8 : 24, true, carrier, multicast, loopback};
}

constexpr std::uint32_t kLo = 0x7F000001;      // 127.0.0.1
constexpr std::uint32_t kFirst = 0x0AC80001;   // 10.200.0.1
constexpr std::uint32_t kSecond = 0x0AC80101;  // 10.200.1.1

// One request counts as sent, so a plain entry is no send failure. Index -1 with an empty name and
// address 0 stands for a search by the system's routing.
AdapterPassStats searched(int index, const char* name, std::uint32_t hostOrder,
                          std::size_t stored = 0) {
    AdapterPassStats stats;
    stats.adapterIndex = index;
    stats.name = name;
    stats.hostOrder = hostOrder;
    stats.requestsSent = 1;
    stats.stored = stored;
    return stats;
}

// Two test adapters, both searched, one device each; the firewall read and empty.
DiagnosisInput healthy() {
    DiagnosisInput input;
    // The order matters to the tests that index: lo comes first, so zelkadapter1 is interfaces[2]
    // here but adapters[1] in the pass.
    input.interfaces = {interface("lo", kLo, true, false, true), interface("zelkadapter0", kFirst),
                        interface("zelkadapter1", kSecond)};
    input.setUp.allAdapters = true;
    DiscoveryPassStats pass;
    pass.adapters = {searched(0, "zelkadapter0", kFirst, 1),
                     searched(1, "zelkadapter1", kSecond, 1)};
    pass.stored = 2;
    input.pass = pass;
    input.devicesFound = 2;
    input.groupRoute = "zelkadapter0";
    input.firewall.reading = FirewallState::Reading::Read;
    return input;
}

// Keeps the order and any duplicates, so comparing the result with a list also fails on an extra
// or repeated finding.
std::vector<FindingKind> kinds(const DiagnosisReport& report) {
    std::vector<FindingKind> found;
    for (const Finding& finding : report.findings) found.push_back(finding.kind);
    return found;
}

// The reference points into the report, which must outlive it; a caller that passes a temporary
// report has to copy the section in the same statement. The name must be one the report holds.
const InterfaceReport& section(const DiagnosisReport& report, const std::string& name) {
    const auto found = std::find_if(report.interfaces.begin(), report.interfaces.end(),
                                    [&](const InterfaceReport& s) { return s.name == name; });
    EXPECT_NE(found, report.interfaces.end()) << name;
    return *found;
}

TEST(DiagnosisReport, AHealthySearchHasNoFinding) {
    const DiagnosisReport report = buildDiagnosis(healthy());
    EXPECT_TRUE(report.findings.empty());
    ASSERT_EQ(report.interfaces.size(), 3u);
    // This lo also lacks multicast, so Loopback is given as the reason ahead of NoMulticast.
    EXPECT_EQ(section(report, "lo").notSearched, NotSearched::Loopback);
    EXPECT_TRUE(section(report, "lo").allow.empty());
    const InterfaceReport& first = section(report, "zelkadapter0");
    EXPECT_EQ(first.notSearched, NotSearched::No);
    ASSERT_TRUE(first.pass);
    EXPECT_EQ(first.pass->stored, 1u);
    ASSERT_EQ(first.allow.size(), 3u);
    // With no dropping chain observed and no reply port set, the command falls back to the inet
    // filter input chain and matches the source port alone. An nft insert goes to the head of the
    // chain, ahead of a rule that drops.
    EXPECT_EQ(first.allow[0].command,
              "nft insert rule inet filter input ip saddr 10.200.0.0/24 udp sport 2362 accept");
}

// The change is a plain function pointer, so its lambdas cannot capture; a case sets all it needs
// on the input it receives.
struct FindingCase {
    const char* what;
    void (*change)(DiagnosisInput&);
    std::vector<FindingKind> expected;
};

class Findings : public ::testing::TestWithParam<FindingCase> {};

// Each case starts from a fresh healthy input, so the expected list is the effect of its change
// alone. Each finding must also have a text.
TEST_P(Findings, EachObservationGivesItsFinding) {
    DiagnosisInput input = healthy();
    GetParam().change(input);
    const DiagnosisReport report = buildDiagnosis(input);
    EXPECT_EQ(kinds(report), GetParam().expected);
    for (const Finding& finding : report.findings) EXPECT_FALSE(findingText(finding).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Observations, Findings,
    ::testing::Values(
        FindingCase{"empty network",
                    [](DiagnosisInput& in) {
                        in.devicesFound = 0;
                        for (auto& a : in.pass->adapters) a.stored = 0;
                    },
                    {FindingKind::NoDevices}},
        FindingCase{"search cut at its bound",
                    [](DiagnosisInput& in) { in.pass->endedByDeadline = true; },
                    {FindingKind::PassCut}},
        FindingCase{"adapter removed during the search",
                    [](DiagnosisInput& in) { in.interfaces.pop_back(); },
                    {FindingKind::AdapterGone}},
        FindingCase{"adapter set down during the search",
                    [](DiagnosisInput& in) {
                        // Both entries are zelkadapter1, since lo has a place among the interfaces
                        // but none in the pass. The loss shows up twice, in the interface list and
                        // in the pass, and must still give one finding.
                        in.interfaces[2].up = false;
                        in.pass->adapters[1].lost = AdapterLoss::Down;
                    },
                    {FindingKind::AdapterGone}},
        FindingCase{"adapter's socket lost during the search",
                    [](DiagnosisInput& in) { in.pass->adapters[1].socketLost = true; },
                    {FindingKind::AdapterGone}},
        FindingCase{"reply port taken",
                    [](DiagnosisInput& in) {
                        in.replyPort = 5000;
                        in.setUp.replyPortFailure = ReplyPortFailure{5000, EADDRINUSE};
                    },
                    {FindingKind::ReplyPortTaken}},
        FindingCase{"request not sent",
                    [](DiagnosisInput& in) {
                        in.pass->adapters[0].requestsSent = 0;
                        in.pass->adapters[0].sendError = ENETUNREACH;
                    },
                    {FindingKind::SendFailed}},
        FindingCase{"firewall drops",
                    [](DiagnosisInput& in) {
                        // The devices stay found here, so the drop is reported from the firewall's
                        // rules and not from missing replies.
                        in.firewall.dropping = {{"inet", "zelk", "input", "input", "drop", 4}};
                    },
                    {FindingKind::FirewallDrops}},
        FindingCase{"firewall not read",
                    [](DiagnosisInput& in) {
                        in.firewall.reading = FirewallState::Reading::NoRight;
                        in.firewall.activeServices = {"ufw"};
                    },
                    {FindingKind::FirewallUnread}},
        FindingCase{"no route for the group",
                    [](DiagnosisInput& in) { in.groupRoute.reset(); },
                    {FindingKind::NoGroupRoute}},
        FindingCase{"only the system's routing searched",
                    [](DiagnosisInput& in) {
                        // Keeps lo alone, so no interface is left that a search could use. The
                        // entry with index -1 stores 2 devices, which agrees with the 2 found.
                        in.interfaces.resize(1);
                        in.pass->adapters = {searched(-1, "", 0, 2)};
                    },
                    {FindingKind::NoUsableAdapter}},
        FindingCase{"junk came back",
                    [](DiagnosisInput& in) { in.pass->malformed = 3; },
                    {FindingKind::RepliesUnread}}),
    [](const ::testing::TestParamInfo<FindingCase>& info) {
        // GoogleTest does not accept spaces or punctuation in such a name, so they become
        // underscores: "reply port taken" turns into reply_port_taken.
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(DiagnosisReport, AnAdapterLostDuringTheSearchSaysHow) {
    DiagnosisInput input = healthy();
    // The interface keeps its carrier in the input, so the wording comes from the loss recorded by
    // the pass.
    input.pass->adapters[1].lost = AdapterLoss::NoCarrier;
    const DiagnosisReport report = buildDiagnosis(input);
    ASSERT_EQ(report.findings.size(), 1u);
    EXPECT_EQ(findingText(report.findings[0]),
              "The adapter zelkadapter1 lost its link during the search.");
    EXPECT_EQ(nlohmann::json::parse(reportJson(report))["interfaces"][2]["lost"], "lost its link");
}

TEST(DiagnosisReport, SaysWhyAnInterfaceWasNotSearched) {
    DiagnosisInput input = healthy();
    input.interfaces.push_back(interface("nocarrier0", 0x0AC80201, false));
    input.interfaces.push_back(interface("nomcast0", 0x0AC80301, true, false));
    // It has carrier and multicast, so the failed bind below is the one thing that explains why it
    // was not searched.
    input.interfaces.push_back(interface("badbind0", 0x0AC80401));
    input.setUp.failed.push_back(
        {interface("badbind0", 0x0AC80401),
         DiscoverySocketFailure{DiscoverySocketStep::Bind, -2, "", EADDRNOTAVAIL}});
    const DiagnosisReport report = buildDiagnosis(input);
    EXPECT_EQ(section(report, "nocarrier0").notSearched, NotSearched::NoCarrier);
    EXPECT_EQ(section(report, "nomcast0").notSearched, NotSearched::NoMulticast);
    EXPECT_EQ(section(report, "badbind0").notSearched, NotSearched::SocketFailed);
    const std::string text = reportText(report);
    EXPECT_NE(text.find("Interface nocarrier0"), std::string::npos);
    // The match stops before the closing bracket, leaving the rest of the reason free; the bind
    // check below likewise stops where the system's error text begins.
    EXPECT_NE(text.find("Searched: no (no carrier"), std::string::npos) << text;
    EXPECT_NE(text.find("Searched: no (it cannot send multicast)"), std::string::npos) << text;
    EXPECT_NE(text.find("its socket could not be set up (bind: "), std::string::npos) << text;
}

TEST(DiagnosisReport, OneChosenAdapterLeavesTheOthersNotChosen) {
    DiagnosisInput input = healthy();
    input.setUp.allAdapters = false;
    input.pass->adapters.pop_back();
    const DiagnosisReport report = buildDiagnosis(input);
    EXPECT_EQ(section(report, "zelkadapter1").notSearched, NotSearched::NotChosen);
    EXPECT_EQ(section(report, "zelkadapter0").notSearched, NotSearched::No);
}

TEST(DiagnosisReport, ASearchByTheSystemsRoutingSaysSoForEachInterface) {
    DiagnosisInput input = healthy();
    input.setUp.allAdapters = false;
    // The sole entry has no adapter of its own, which turns the reason from NotChosen into
    // ByRouting. Allow commands are still expected, since replies can come in through the
    // interface the system picks.
    input.pass->adapters = {searched(-1, "", 0, 2)};
    const DiagnosisReport report = buildDiagnosis(input);
    EXPECT_EQ(section(report, "zelkadapter0").notSearched, NotSearched::ByRouting);
    EXPECT_FALSE(section(report, "zelkadapter0").allow.empty());
    const std::string text = reportText(report);
    EXPECT_NE(text.find("The system's routing (no adapter of its own)\n  Searched: yes\n"),
              std::string::npos)
        << text;
}

TEST(DiagnosisReport, AllowCommandsUseTheDroppingChainAndTheReplyPort) {
    DiagnosisInput input = healthy();
    input.replyPort = 5000;
    input.firewall.dropping = {{"ip", "zelk", "in", "in", "policy drop", -1}};
    // section returns a reference into the temporary report, so the result is copied before that
    // report goes away.
    const InterfaceReport first = section(buildDiagnosis(input), "zelkadapter0");
    ASSERT_EQ(first.allow.size(), 3u);
    EXPECT_EQ(first.allow[0].command,
              "nft insert rule ip zelk in ip saddr 10.200.0.0/24 udp sport 2362 udp dport 5000 "
              "accept");
    // --permanent changes the stored configuration alone, so the reload is needed for the rule to
    // take effect.
    EXPECT_EQ(first.allow[1].command,
              "firewall-cmd --permanent --add-rich-rule='rule family=\"ipv4\" source "
              "address=\"10.200.0.0/24\" port port=\"5000\" protocol=\"udp\" accept' && "
              "firewall-cmd --reload");
    EXPECT_EQ(first.allow[2].command,
              "ufw insert 1 allow proto udp from 10.200.0.0/24 port 2362 to any port 5000");

    // A name that is not plain never reaches a command line.
    input.firewall.dropping = {{"inet", "x'; rm -rf ~; '", "input", "input", "drop", 1}};
    // rfind with position 0 and a result of 0 means the command starts with this text. The table
    // name holds quotes and spaces, so the fallback chain is used instead of the observed one.
    EXPECT_EQ(section(buildDiagnosis(input), "zelkadapter0")
                  .allow[0]
                  .command.rfind("nft insert rule inet filter input ", 0),
              0u);
}

TEST(DiagnosisReport, HostTextsAreEscapedInTextAndJson) {
    DiagnosisInput input = healthy();
    input.interfaces[1].name = "evil\x1b[2J\xe2\x80\xae";
    input.pass->adapters[0].name = input.interfaces[1].name;
    input.firewall.dropping = {{"inet", "t\x07", "input", "input", "drop", 1}};
    const DiagnosisReport report = buildDiagnosis(input);
    const std::string text = reportText(report);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find('\x07'), std::string::npos);
    EXPECT_EQ(text.find("\xe2\x80\xae"), std::string::npos);
    // The characters are shown, not removed: the byte 1B becomes the four characters \x1B, and the
    // three bytes of U+202E become its code point.
    EXPECT_NE(text.find("evil\\x1B[2J\\u202E"), std::string::npos) << text;

    const std::string json = reportJson(report);
    // The JSON must be printable ASCII apart from line feeds, yet parsing it below gives back the
    // original bytes.
    for (const unsigned char c : json) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F));
    const auto parsed = nlohmann::json::parse(json);
    EXPECT_EQ(parsed["interfaces"][1]["name"], input.interfaces[1].name);
    EXPECT_EQ(parsed["firewall"]["dropping"][0]["table"], "t\x07");
}

TEST(DiagnosisReport, TranslatedTemplatesKeepTheirValues) {
    DiagnosisInput input = healthy();
    // The name looks like a placeholder itself. Replacing %1 and then %2 in the same string would
    // put a second value into the name, so inserted values must not be scanned again.
    input.interfaces[1].name = "has%2in";
    input.pass->adapters[0].name = "has%2in";
    const std::string text = reportText(buildDiagnosis(input), [](const char* source) {
        return std::string(source) == "Interface %1" ? std::string("Schnittstelle %1")
                                                     : std::string(source);
    });
    EXPECT_NE(text.find("Schnittstelle has%2in\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace zelk::diagnosis
