// zelkctl against a host that forges answers: a forged acceptance is a conflict and never a
// success, and a forged discovery reply is named in every output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "cli/exit_codes.h"
#include "support/csv_reader.h"
#include "support/hostile_responder.h"
#include "support/raw_sockets.h"
#include "zelkctl_fixture.h"

namespace zelk::test {
namespace {

using namespace cli;
using Forgery = HostileResponder::Forgery;

constexpr std::array<std::uint8_t, 6> kDevice1 = {0x02, 0x5A, 0, 0, 0, 1};

class ScratchFile {
  public:
    explicit ScratchFile(const std::string& content) {
        char path[] = "/tmp/zelkctl-trust-XXXXXX";
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
        close(fd);
        m_path = path;
    }
    ~ScratchFile() { unlink(m_path.c_str()); }
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

using ZelkctlTrust = ZelkctlOverSockets;

TEST_F(ZelkctlTrust, AForgedAcceptanceIsAConflictInSetIpAndProvision) {
    json locked = device(1, "127.1.0.1", "Locked");
    locked["password"] = "tern-42";
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", {locked, device(2, "127.1.0.2", "Open")}}}));
    HostileResponder forger({ipv4("127.66.6.6"), Forgery::AcceptWithoutMac, kDevice1});
    ASSERT_TRUE(forger.start());

    const ZelkctlRun setIp = runZelkctl({"set-ip", macOf(1), "127.1.0.9", "--no-check"});
    EXPECT_EQ(setIp.code, ExitDeviceFailure);
    EXPECT_EQ(setIp.out, "");
    EXPECT_NE(setIp.err.find("zelkctl: " + macOf(1) + ": conflicting answers from "),
              std::string::npos)
        << setIp.err;
    EXPECT_NE(setIp.err.find("127.66.6.6"), std::string::npos) << setIp.err;
    EXPECT_NE(setIp.err.find(": the device may not have taken the settings\n"), std::string::npos)
        << setIp.err;

    // The forger answers every request without a MAC: both rows are conflicts.
    ScratchFile csv("mac,ip\n" + macOf(1) + ",127.2.0.1\n" + macOf(2) + ",127.2.0.2\n");
    const ZelkctlRun provision =
        runZelkctl({"provision", csv.path(), "--format", "json", "--no-check"});
    EXPECT_EQ(provision.code, ExitDeviceFailure);
    const json rows = json::parse(provision.out);
    ASSERT_EQ(rows.size(), 2u);
    for (const json& row : rows) {
        EXPECT_EQ(row["result"], "conflict") << row;
        EXPECT_NE(row["message"].get<std::string>().find("conflicting answers from "),
                  std::string::npos)
            << row;
    }
}

TEST_F(ZelkctlTrust, AForgedDiscoveryReplyIsNamedInEveryOutput) {
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", {device(1, "127.1.0.1", "Real")}}}));
    HostileResponder forger({ipv4("127.66.6.6"), Forgery::DiscoveryReply, kDevice1, 50ms});
    ASSERT_TRUE(forger.start());

    const ZelkctlRun csv = runZelkctl({"list", "--format", "csv"});
    ASSERT_EQ(csv.code, ExitSuccess) << csv.err;
    const auto rows = readCsvStrictly(csv.out);
    ASSERT_TRUE(rows) << csv.out;
    ASSERT_EQ(rows->size(), 2u) << csv.out;
    EXPECT_EQ((*rows)[0].back(), "warning");
    EXPECT_EQ((*rows)[1][0], "127.1.0.1");  // the first reply is kept
    EXPECT_EQ((*rows)[1][2], "Real");
    EXPECT_EQ((*rows)[1].back(), "two devices answered for this MAC");

    const ZelkctlRun asJson = runZelkctl({"list", "--format", "json"});
    const json devices = json::parse(asJson.out);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]["warning"], "two devices answered for this MAC");

    const ZelkctlRun table = runZelkctl({"list", "--format", "table"});
    EXPECT_NE(table.out.find("Warning"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("two devices answered for this MAC"), std::string::npos) << table.out;
}

// Names that act on a terminal or in a spreadsheet: every output shows them by the one rule,
// JSON gives them back exactly, and --raw-cells only drops the leading '.
TEST_F(ZelkctlTrust, HostileNamesGoOutInTheVisibleFormInEveryFormat) {
    const std::vector<std::string> names = {"=HYPERLINK(\"http://x\",\"y\")",
                                            "+1+1",
                                            "@SUM(1+1)",
                                            "osc \x1B]0;owned\x07 \x1B[2J\b",
                                            "Good \xE2\x80\xAE"
                                            "1gpj.exe",
                                            "zero\xE2\x80\x8Bwidth line\xE2\x80\xA8sep"};
    const std::vector<std::string> shown = {"=HYPERLINK(\"http://x\",\"y\")",
                                            "+1+1",
                                            "@SUM(1+1)",
                                            "osc \\x1B]0;owned\\x07 \\x1B[2J\\x08",
                                            "Good \\u202E1gpj.exe",
                                            "zero\\u200Bwidth line\\u2028sep"};
    json devices = json::array();
    for (std::size_t i = 0; i < names.size(); ++i)
        devices.push_back(
            device(int(i) + 1, ("127.1.0." + std::to_string(i + 1)).c_str(), names[i]));
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", devices}}));

    for (const bool raw : {false, true}) {
        std::vector<std::string> args = {"list", "--sort", "mac"};  // to a pipe: CSV
        if (raw) args.push_back("--raw-cells");
        const ZelkctlRun run = runZelkctl(args);
        ASSERT_EQ(run.code, ExitSuccess) << run.err;
        for (char c : run.out)
            EXPECT_TRUE(c == '\r' || c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
        const auto rows = readCsvStrictly(run.out);
        ASSERT_TRUE(rows) << run.out;
        ASSERT_EQ(rows->size(), names.size() + 1);
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ((*rows)[i + 1][2], (!raw && i < 3 ? "'" : "") + shown[i]) << i;
    }
    const json parsed = json::parse(runZelkctl({"list", "--sort", "mac", "--format", "json"}).out);
    ASSERT_EQ(parsed.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(parsed[i]["name"], names[i]) << i;
    const ZelkctlRun table = runZelkctl({"list", "--sort", "mac", "--format", "table"});
    for (const std::string& name : shown)
        EXPECT_NE(table.out.find(name), std::string::npos) << name << "\n" << table.out;
}

}  // namespace
}  // namespace zelk::test
