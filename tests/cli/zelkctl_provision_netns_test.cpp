// zelkctl provision against simulated devices over real sockets: each row's result, and the
// files and dry runs that send nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cli/exit_codes.h"
#include "export/device_text.h"
#include "fake_socket_api.h"
#include "net/socket_api.h"
#include "support/csv_reader.h"
#include "support/device_address_cases.h"
#include "support/settings_file_cases.h"
#include "zelkctl_fixture.h"

namespace zelk::test {
namespace {

using namespace cli;

// 20 devices; the file names 19 of them and one that is absent. Two refuse the default
// password, one never answers address requests, one has no web server.
class ProvisionOverSockets : public ZelkctlOverSockets {
  protected:
    static json devices() {
        json list = json::array();
        for (int k = 1; k <= 20; ++k) {
            json d = device(k, k == 20 ? "0.0.0.0" : ("127.1.0." + std::to_string(k)).c_str(),
                            "Unit " + std::to_string(k));
            // Both hold a password other than the one zelkctl sends by default. The message of
            // device 9 carries an ESC byte, so its row also shows how text from a device is
            // escaped.
            if (k == 4 || k == 9) {
                d["password"] = "tern-42";
                d["refuse_message"] = k == 4 ? "Wrong password" : "Locked\x1B[5m";
            }
            if (k == 12) d["set_address"] = "silent";
            if (k == 15) d["web"] = "refuse";
            // The device accepts the request but keeps its old settings, so its row fails in the
            // search that follows and not at the request.
            if (k == 7) d["apply_on"] = "never";
            list.push_back(d);
        }
        return list;
    }
    static std::string file() {
        std::string text = "mac,ip,mask,gateway\n";
        for (int k = 1; k <= 20; ++k) {
            const int mac = k == 17 ? 0x42 : k;  // device 17 is left alone; 0x42 is absent
            text += macOf(mac) + ",127.2.0." + std::to_string(k) + (k % 2 ? "/16" : "") + ",," +
                    (k == 3 ? "127.2.255.254" : "") + "\n";
        }
        return text;
    }
};

TEST_F(ProvisionOverSockets, EachRowGetsItsResultOnceAFailureAtOnceAChangeOnceVerified) {
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", devices()}}));
    ScratchFile csv(file());

    const ZelkctlRun run = runZelkctl({"provision", csv.path()});
    EXPECT_EQ(run.code, ExitDeviceFailure) << run.err;
    std::istringstream lines(run.out);
    std::vector<std::string> results;
    for (std::string line; std::getline(lines, line);) results.push_back(line);
    // Twenty rows and the summary. The indexing below relies on this count, so a different one
    // ends the test here.
    ASSERT_EQ(results.size(), 21u) << run.out;
    // A failure is written as soon as its answer came; a change the devices accepted after
    // the search that verifies them.
    EXPECT_EQ(results[0].rfind("line 5: ", 0), 0u) << run.out;
    const auto lineNumber = [](const std::string& line) { return std::stoi(line.substr(5)); };
    // Accepted rows come after the early failures, so the output is not in file order. The summary
    // stays outside the sort: cut after five characters it does not begin with a number, and stoi
    // would throw.
    std::sort(results.begin(), results.end() - 1, [&](const std::string& a, const std::string& b) {
        return lineNumber(a) < lineNumber(b);
    });
    for (int k = 1; k <= 20; ++k) {
        const std::string mac = macOf(k == 17 ? 0x42 : k);
        std::string expected = "ok";
        if (k == 4) expected = "refused: Wrong password";
        if (k == 9) expected = "refused: Locked\\x1B[5m";  // escaped in the text
        if (k == 12) expected = "no-answer";
        if (k == 15) expected = "unreachable";
        if (k == 7) expected = "unverified: answers with 127.1.0.7, mask 255.0.0.0";
        if (k == 17) expected = "not-found";
        EXPECT_EQ(results[k - 1], "line " + std::to_string(k + 1) + ": " + mac + " 127.2.0." +
                                      std::to_string(k) + ": " + expected);
    }
    // Rows 4, 7, 9, 12, 15 and 17 fail, which leaves 14.
    EXPECT_EQ(results[20], "20 rows: 14 ok, 6 failed");

    for (int k = 1; k <= 20; ++k) {
        const auto state = m_sim.deviceState(macOf(k));
        ASSERT_TRUE(state);
        // Row 15 failed too but counts as changed: its device took the settings, and what failed
        // was reaching its web server. Device 17 is not named in the file, so it keeps its
        // address.
        const bool changed = k != 4 && k != 9 && k != 12 && k != 17 && k != 7;
        EXPECT_EQ(state->find("ip=127.2.0." + std::to_string(k) + " ") != std::string::npos,
                  changed)
            << *state;
        if (changed) {
            EXPECT_NE(state->find(k % 2 ? "mask=255.255.0.0" : "mask=255.0.0.0"), std::string::npos)
                << *state;
        }
    }
    EXPECT_NE(m_sim.deviceState(macOf(3))->find("gw=127.2.255.254"), std::string::npos);

    // The same file again, as JSON; the refusals carry the device's message.
    ScratchFile wrong("nope\n");
    // No device has this password, so not one row can succeed. The summary goes to standard error
    // in this format, which leaves standard output parseable as JSON.
    const ZelkctlRun asJson = runZelkctl({"provision", csv.path(), "--format", "json", "--no-check",
                                          "--password-file", wrong.path()});
    EXPECT_EQ(asJson.code, ExitDeviceFailure);
    const json parsed = json::parse(asJson.out);
    ASSERT_EQ(parsed.size(), 20u);
    EXPECT_EQ(parsed[3], (json{{"line", 5},
                               {"mac", macOf(4)},
                               {"ip", "127.2.0.4"},
                               {"result", "refused"},
                               {"message", "Wrong password"}}));
    EXPECT_EQ(parsed[8]["message"], "Locked\x1B[5m");  // JSON escapes it itself
    EXPECT_EQ(parsed[16]["result"], "not-found");
    EXPECT_NE(asJson.err.find("20 rows: 0 ok, 20 failed"), std::string::npos) << asJson.err;
}

TEST_F(ProvisionOverSockets, AnInvalidFileOrADryRunSendsNothing) {
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", devices()}}));
    ScratchFile bad("mac,ip\n" + macOf(1) + ",127.2.0.1\n" + macOf(2) + ",127.2.0.300\n" +
                    "02:5A:00:00:00,127.2.0.3\n" + macOf(1) + ",127.2.0.4\n");
    ScratchFile good(file());

    // Marks the end of the simulator's log, so that the check below sees just what these two runs
    // cause.
    const std::size_t from = m_sim.lineCount();
    const ZelkctlRun invalid = runZelkctl({"provision", bad.path()});
    const ZelkctlRun dryRun = runZelkctl({"provision", good.path(), "--dry-run"});
    // The message after << is evaluated only when the expectation fails, that is when the list has
    // an element for front().
    EXPECT_TRUE(logged("recv", from).empty()) << logged("recv", from).front();

    EXPECT_EQ(invalid.code, ExitUsage);
    EXPECT_TRUE(invalid.out.empty());
    EXPECT_NE(invalid.err.find(bad.path() + ": line 3: ip \"127.2.0.300\""), std::string::npos)
        << invalid.err;
    EXPECT_NE(invalid.err.find(bad.path() + ": line 4: not a MAC address"), std::string::npos);
    EXPECT_NE(invalid.err.find(bad.path() + ": line 5: 02:5A:00:00:00:01 is already on line 2"),
              std::string::npos);
    // One run reports the three faults together; it does not stop at the first.
    EXPECT_NE(invalid.err.find("3 errors"), std::string::npos);
    EXPECT_NE(invalid.err.find("nothing was sent"), std::string::npos);

    EXPECT_EQ(dryRun.code, ExitSuccess) << dryRun.err;
    EXPECT_NE(dryRun.out.find("line 4: 02:5A:00:00:00:03 would get 127.2.0.3, mask 255.255.0.0, "
                              "gateway 127.2.255.254"),
              std::string::npos)
        << dryRun.out;
    // A dry run asks no device, so for a row without a mask it can name no number and says where
    // the mask will come from.
    EXPECT_NE(dryRun.out.find("line 3: 02:5A:00:00:00:02 would get 127.2.0.2, mask as the device "
                              "has it"),
              std::string::npos);
}

}  // namespace
}  // namespace zelk::test
