#include "netns_guard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace zelk::test {
namespace {

constexpr unsigned kRouteReject = 0x0200;  // the kernel's own ::/0 entry that only refuses

std::vector<std::vector<std::string>> tableRows(std::ifstream& in, int headerLines) {
    std::vector<std::vector<std::string>> rows;
    std::string line;
    for (int n = 0; std::getline(in, line); ++n) {
        if (n < headerLines) continue;
        std::istringstream fields(line);
        std::vector<std::string> row;
        for (std::string field; fields >> field;) row.push_back(field);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

std::string namespaceProblem(const std::string& procNet) {
    std::string problems;
    const auto note = [&](const std::string& why) { problems += why + "\n"; };

    std::ifstream route(procNet + "/route");
    std::ifstream dev(procNet + "/dev");
    if (!route || !dev) return "cannot read " + procNet + "/route and " + procNet + "/dev\n";
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    for (const auto& row : tableRows(route, 1)) {
        if (row.size() >= 8 && row[1] == "00000000" && row[7] == "00000000")
            note("a default route via " + row[0]);
    }
    // Absent when the kernel has no IPv6, and then there is no IPv6 route either.
    if (std::ifstream route6(procNet + "/ipv6_route"); route6) {
        for (const auto& row : tableRows(route6, 0)) {
            if (row.size() < 10 || row[0] != std::string(32, '0') || row[1] != "00") continue;
            if (std::stoul(row[8], nullptr, 16) & kRouteReject) continue;
            note("an IPv6 default route via " + row[9]);
        }
    }
    // "  name: counters..." after two header lines.
    static const std::regex testAdapter("zelkadapter[0-9]+");
    for (const auto& row : tableRows(dev, 2)) {
        if (row.empty()) continue;
        const std::string name = row[0].substr(0, row[0].find(':'));
        if (name != "lo" && !std::regex_match(name, testAdapter)) note("the interface " + name);
    }
    return problems;
}

void requireNetworkNamespace() {
    const std::string problem = namespaceProblem();
    if (problem.empty()) return;
    ADD_FAILURE() << "This test opens sockets and must run inside a private network namespace: "
                     "run it as scripts/netns-run -- TEST (ctest does this). It is stopped here "
                     "so that nothing is sent on this machine's network. This namespace has:\n"
                  << problem;
    // Ending the program, not just the test, keeps every later test off the network too.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace zelk::test
