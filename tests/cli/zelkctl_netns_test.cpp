// Every zelkctl command against simulated devices, over real sockets.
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

// Names as devices may send them.
const std::vector<std::string> kNames = {
    "Comma, Inc.",
    "Say \"hi\"",
    "two\nlines",
    "bell\x07 \x1B[31mred\x1B[0m",
    "Gr\xC3\xB6\xC3\x9F"
    "e \xE2\x9C\x93",
    "Zeta",
    "alpha",
};

json namedDevices() {
    json devices = json::array();
    const char* ips[] = {"127.1.0.30", "127.1.0.7", "0.0.0.0",  "127.1.0.9",
                         "127.1.0.2",  "127.1.0.5", "127.1.0.4"};
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        json d = device(int(i) + 1, ips[i], kNames[i]);
        d["model"] = int(i) * 2 + 1;
        devices.push_back(d);
    }
    return devices;
}

std::vector<std::string> macsOfJson(const std::string& out) {
    std::vector<std::string> macs;
    for (const auto& d : json::parse(out)) macs.push_back(d["mac"]);
    return macs;
}

TEST_F(ZelkctlOverSockets, ListPrintsEveryDeviceInEachFormatAndReadsBack) {
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", namedDevices()}}));

    const ZelkctlRun asJson = runZelkctl({"list", "--format", "json"});
    ASSERT_EQ(asJson.code, ExitSuccess) << asJson.err;
    const json parsed = json::parse(asJson.out);
    ASSERT_EQ(parsed.size(), kNames.size());
    // By address, as the window sorts by its first column; 0.0.0.0 first.
    EXPECT_EQ(macsOfJson(asJson.out),
              (std::vector<std::string>{macOf(3), macOf(5), macOf(7), macOf(6), macOf(2), macOf(4),
                                        macOf(1)}));
    for (const json& d : parsed) {
        const int index = std::stoi(d["mac"].get<std::string>().substr(15), nullptr, 16) - 1;
        EXPECT_EQ(d["name"], kNames[index]);
        EXPECT_EQ(d["model_code"], index * 2 + 1);
        EXPECT_EQ(d["mask"], "255.0.0.0");
    }
    EXPECT_EQ(parsed[0]["product"], "Harrier");  // model 5
    EXPECT_EQ(parsed[0]["ip"], "0.0.0.0");

    const ZelkctlRun asCsv = runZelkctl({"list", "--format", "csv", "--sort", "name"});
    ASSERT_EQ(asCsv.code, ExitSuccess) << asCsv.err;
    const auto rows = readCsvStrictly(asCsv.out);
    ASSERT_TRUE(rows) << asCsv.out;
    ASSERT_EQ(rows->size(), kNames.size() + 1);
    EXPECT_EQ((*rows)[0], (std::vector<std::string>{"ip", "mac", "name", "product", "mask",
                                                    "gateway", "label", "warning", "adapter"}));
    // Through the system's routing (only lo here) no adapter is named.
    EXPECT_EQ((*rows)[1][8], "");
    // Byte order, as the window's name column: capitals before small letters.
    std::vector<std::string> names;
    for (std::size_t r = 1; r < rows->size(); ++r) names.push_back((*rows)[r][2]);
    std::vector<std::string> expected = kNames;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected[2], "Say \"hi\"");
    EXPECT_EQ(expected[4], "alpha");
    // In the visible form (export/safe_text.h), as everywhere: a pipe to a terminal acts no more.
    for (std::string& name : expected) name = visibleText(name);
    EXPECT_EQ(names, expected);

    // Into a pipe CSV is the default; on a terminal the table is, and nothing in it is a raw
    // control character.
    EXPECT_EQ(runZelkctl({"list"}).out.rfind(
                  "ip,mac,name,product,mask,gateway,label,warning,adapter\r\n", 0),
              0u);
    const ZelkctlRun table = runZelkctl({"list"}, "", true);
    ASSERT_EQ(table.code, ExitSuccess);
    EXPECT_EQ(table.out.rfind("IP address", 0), 0u) << table.out;
    for (char c : table.out)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    EXPECT_NE(table.out.find("bell\\x07 \\x1B[31mred"), std::string::npos) << table.out;
    EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), long(kNames.size()) + 1);
}

TEST_F(ZelkctlOverSockets, EachSortKeyGivesTheWindowsOrder) {
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", namedDevices()}}));
    struct Case {
        const char* key;
        std::vector<int> macs;
    };
    // Models 1,3,5,...: Kestrel 8, Kestrel 32, Harrier, Zelk Solo Link, Kestrel 4,
    // Zelk Solo Console, Kestrel 2 (code 13 is Kestrel 4: ties fall back to the address).
    for (const Case& c :
         {Case{"mac", {1, 2, 3, 4, 5, 6, 7}}, Case{"product", {3, 2, 5, 7, 1, 6, 4}}}) {
        const ZelkctlRun run = runZelkctl({"list", "--format", "json", "--sort", c.key});
        ASSERT_EQ(run.code, ExitSuccess) << run.err;
        std::vector<std::string> expected;
        for (int last : c.macs) expected.push_back(macOf(last));
        EXPECT_EQ(macsOfJson(run.out), expected) << c.key;
    }
}

TEST_F(ZelkctlOverSockets, ListWithNoDevicesSucceedsWithAnEmptyListAndAHint) {
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", json::array()}}));
    const ZelkctlRun run = runZelkctl({"list", "--format", "json"});
    EXPECT_EQ(run.code, ExitSuccess);
    EXPECT_EQ(json::parse(run.out), json::array());
    EXPECT_NE(run.err.find("no devices answered"), std::string::npos) << run.err;
}

TEST_F(ZelkctlOverSockets, SetIpSendsTheDefaultAFileOrAStdinPasswordAndChecksTheNewAddress) {
    const json devices = {
        device(1, "127.1.0.1", "Default"),
        device(2, "127.1.0.2", "From a file", {{"password", "tern-42"}}),
        // Blanks and non-ASCII are part of the password.
        device(3, "0.0.0.0", "From stdin",
               {{"password",
                 "s p\xC3\xA4"
                 "ce"},
                {"mask", "0.0.0.0"}}),
    };
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", devices}}));
    ScratchFile file("tern-42\r\nsecond line ignored\n");

    struct Case {
        int device;
        std::vector<std::string> args;
        std::string input;
        const char* state;
    };
    for (const Case& c : {Case{1,
                               {"set-ip", "02:5a:00:00:00:01", "127.1.0.11"},
                               "",
                               "ip=127.1.0.11 mask=255.0.0.0 gw=127.0.0.1"},
                          Case{2,
                               {"set-ip", "02-5A-00-00-00-02", "127.1.0.12/16", "--gateway",
                                "127.1.0.254", "--password-file", file.path()},
                               "",
                               "ip=127.1.0.12 mask=255.255.0.0 gw=127.1.0.254"},
                          Case{3,
                               {"set-ip", "025A00000003", "127.1.0.13", "--mask", "255.255.255.0",
                                "--password-stdin"},
                               "s p\xC3\xA4"
                               "ce\n",
                               "ip=127.1.0.13 mask=255.255.255.0 gw=127.0.0.1"}}) {
        const std::size_t from = m_sim.lineCount();
        const ZelkctlRun run = runZelkctl(c.args, c.input);
        EXPECT_EQ(run.code, ExitSuccess) << c.args[1] << ": " << run.err;
        EXPECT_NE(run.out.find(": reachable"), std::string::npos) << run.out;
        const auto state = m_sim.deviceState(macOf(c.device));
        ASSERT_TRUE(state);
        EXPECT_NE(state->find(c.state), std::string::npos) << *state;
        for (const std::string& line : logged("Request mac=02", from))
            EXPECT_NE(line.find("password-match=yes"), std::string::npos) << line;
        // A device that had an address gets the follow-up that commits the change.
        EXPECT_EQ(logged("FollowUpRequest", from).size(), c.device == 3 ? 0u : 1u);
    }
}

// The window's table of settings files (tests/ui runs it against the window): a value or a
// file that cannot be read exactly is never sent, not even as the built-in password, and
// zelkctl stops with exit code 2.
TEST_F(ZelkctlOverSockets, TheDefaultPasswordIsTheWindowsSetting) {
    int address = 31;
    for (const SettingsFileCase& c : settingsFileCases()) {
        SCOPED_TRACE(c.what);
        json locked = device(1, "127.1.0.1", "Locked");
        locked["password"] = c.devicePassword;
        m_sim.stop();
        ASSERT_TRUE(m_sim.startWithConfig({{"devices", json::array({locked})}}));
        placeSettingsFile(c, SettingsFile::path());
        const std::size_t from = m_sim.lineCount();
        const std::string ip = "127.1.0." + std::to_string(address++);
        const ZelkctlRun run = runZelkctl({"set-ip", macOf(1), ip, "--no-check"});
        std::filesystem::remove_all(SettingsFile::path());
        if (!c.because) {
            EXPECT_EQ(run.code, ExitSuccess) << run.err;
            const auto requests = logged("SetAddressRequest mac=", from);
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_NE(requests[0].find("password-match=yes"), std::string::npos) << requests[0];
        } else {
            EXPECT_EQ(run.code, ExitUsage);
            EXPECT_NE(
                run.err.find("zelkctl: the default device password of " + SettingsFile::path() +
                             " (key Device/DefaultPassword) was not sent, because " + c.because),
                std::string::npos)
                << run.err;
            EXPECT_TRUE(logged("recv", from).empty());
        }
    }
}

TEST_F(ZelkctlOverSockets, SetIpFailuresNameTheDeviceAndTheCause) {
    const json devices = {
        device(1, "127.1.0.1", "Locked",
               {{"password", "tern-42"}, {"refuse_message", "Wrong password\x1B[2J"}}),
        device(2, "127.1.0.2", "Silent", {{"set_address", "silent"}}),
        device(3, "127.1.0.3", "No web server", {{"web", "refuse"}}),
        device(4, "127.1.0.4", "Plain"),
    };
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", devices}}));

    struct Case {
        std::vector<std::string> args;
        int code;
        const char* err;
    };
    for (const Case& c :
         {Case{{"set-ip", macOf(1), "127.1.0.21"},
               ExitDeviceFailure,
               "02:5A:00:00:00:01: refused: Wrong password\\x1B[2J\nzelkctl: the default password "
               "was "
               "sent; give the device's own with --password-file or --password-stdin\n"},
          Case{{"set-ip", macOf(2), "127.1.0.22"},
               ExitDeviceFailure,
               "02:5A:00:00:00:02: no answer within 1 s"},
          Case{{"set-ip", macOf(3), "127.1.0.23"},
               ExitDeviceFailure,
               "127.1.0.23: the device is not responding"},
          Case{{"set-ip", macOf(9), "127.1.0.29"},
               ExitDeviceFailure,
               "02:5A:00:00:00:09: no such device answered discovery"}}) {
        const ZelkctlRun run = runZelkctl(c.args);
        EXPECT_EQ(run.code, c.code) << c.args[1];
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    // --no-check ends with the verified change and never probes the new address.
    const std::size_t from = m_sim.lineCount();
    const ZelkctlRun unchecked = runZelkctl({"set-ip", macOf(4), "127.1.0.24", "--no-check"});
    EXPECT_EQ(unchecked.code, ExitSuccess) << unchecked.err;
    EXPECT_EQ(unchecked.out,
              "02:5A:00:00:00:04: address 127.1.0.24, mask 255.0.0.0, gateway 127.0.0.1\n"
              "Device 02:5A:00:00:00:04 now answers at 127.1.0.24.\n");
    EXPECT_TRUE(unchecked.err.empty()) << unchecked.err;
    EXPECT_NE(m_sim.deviceState(macOf(4))->find("ip=127.1.0.24"), std::string::npos);
    EXPECT_TRUE(logged("connection from", from).empty());
}

TEST_F(ZelkctlOverSockets, CheckAndOpenProbeThePortAndOpenTheBrowser) {
    const json devices = {
        device(1, "127.1.0.1", "Serving"),
        device(2, "127.1.0.2", "No web server", {{"web", "refuse"}}),
        device(3, "0.0.0.0", "Fresh"),
    };
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", devices}}));

    EXPECT_EQ(runZelkctl({"check", "127.1.0.1"}).code, ExitSuccess);
    const ZelkctlRun refused = runZelkctl({"check", "127.1.0.2", "--timeout", "0.5"});
    EXPECT_EQ(refused.code, ExitDeviceFailure);
    EXPECT_NE(refused.err.find("within 0.5 s"), std::string::npos) << refused.err;

    // A stand-in for the desktop's opener that records its arguments.
    char dir[] = "/tmp/zelkctl-opener-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string opener = std::string(dir) + "/xdg-open";
    const std::string record = std::string(dir) + "/opened";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$@\" >>" << record << "\n";
    chmod(opener.c_str(), 0755);
    const std::string savedPath = std::getenv("PATH");
    setenv("PATH", (std::string(dir) + ":" + savedPath).c_str(), 1);

    const ZelkctlRun byMac = runZelkctl({"open", macOf(1)});
    const ZelkctlRun byAddress = runZelkctl({"open", "127.1.0.1"});
    const ZelkctlRun unreachable = runZelkctl({"open", "127.1.0.2"});
    const ZelkctlRun noAddress = runZelkctl({"open", macOf(3)});
    setenv("PATH", savedPath.c_str(), 1);

    EXPECT_EQ(byMac.code, ExitSuccess) << byMac.err;
    EXPECT_EQ(byAddress.code, ExitSuccess) << byAddress.err;
    EXPECT_EQ(unreachable.code, ExitDeviceFailure);
    EXPECT_EQ(noAddress.code, ExitDeviceFailure);
    EXPECT_NE(noAddress.err.find("has no address yet"), std::string::npos) << noAddress.err;
    std::ifstream opened(record);
    std::string calls((std::istreambuf_iterator<char>(opened)), std::istreambuf_iterator<char>());
    EXPECT_EQ(calls, "http://127.1.0.1|http://127.1.0.1|");
    unlink(record.c_str());
    unlink(opener.c_str());
    rmdir(dir);
}

// 20 devices; the file names 19 of them and one that is absent. Two refuse the default
// password, one never answers address requests, one has no web server.
class ProvisionOverSockets : public ZelkctlOverSockets {
  protected:
    static json devices() {
        json list = json::array();
        for (int k = 1; k <= 20; ++k) {
            json d = device(k, k == 20 ? "0.0.0.0" : ("127.1.0." + std::to_string(k)).c_str(),
                            "Unit " + std::to_string(k));
            if (k == 4 || k == 9) {
                d["password"] = "tern-42";
                d["refuse_message"] = k == 4 ? "Wrong password" : "Locked\x1B[5m";
            }
            if (k == 12) d["set_address"] = "silent";
            if (k == 15) d["web"] = "refuse";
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
    ASSERT_EQ(results.size(), 21u) << run.out;
    // A failure is written as soon as its answer came; a change the devices accepted after
    // the search that verifies them.
    EXPECT_EQ(results[0].rfind("line 5: ", 0), 0u) << run.out;
    const auto lineNumber = [](const std::string& line) { return std::stoi(line.substr(5)); };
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
    EXPECT_EQ(results[20], "20 rows: 14 ok, 6 failed");

    for (int k = 1; k <= 20; ++k) {
        const auto state = m_sim.deviceState(macOf(k));
        ASSERT_TRUE(state);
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

    const std::size_t from = m_sim.lineCount();
    const ZelkctlRun invalid = runZelkctl({"provision", bad.path()});
    const ZelkctlRun dryRun = runZelkctl({"provision", good.path(), "--dry-run"});
    EXPECT_TRUE(logged("recv", from).empty()) << logged("recv", from).front();

    EXPECT_EQ(invalid.code, ExitUsage);
    EXPECT_TRUE(invalid.out.empty());
    EXPECT_NE(invalid.err.find(bad.path() + ": line 3: ip \"127.2.0.300\""), std::string::npos)
        << invalid.err;
    EXPECT_NE(invalid.err.find(bad.path() + ": line 4: not a MAC address"), std::string::npos);
    EXPECT_NE(invalid.err.find(bad.path() + ": line 5: 02:5A:00:00:00:01 is already on line 2"),
              std::string::npos);
    EXPECT_NE(invalid.err.find("3 errors"), std::string::npos);
    EXPECT_NE(invalid.err.find("nothing was sent"), std::string::npos);

    EXPECT_EQ(dryRun.code, ExitSuccess) << dryRun.err;
    EXPECT_NE(dryRun.out.find("line 4: 02:5A:00:00:00:03 would get 127.2.0.3, mask 255.255.0.0, "
                              "gateway 127.2.255.254"),
              std::string::npos)
        << dryRun.out;
    EXPECT_NE(dryRun.out.find("line 3: 02:5A:00:00:00:02 would get 127.2.0.2, mask as the device "
                              "has it"),
              std::string::npos);
}

TEST_F(ZelkctlOverSockets, UsageAndInputErrorsExitWithTwoBeforeAnythingIsSent) {
    ASSERT_TRUE(
        m_sim.startWithConfig({{"devices", json::array({device(1, "127.1.0.1", "Hall")})}}));
    ScratchFile tooLong(std::string(256, 'x') + "\n");
    const std::size_t from = m_sim.lineCount();
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    for (const Case& c : {
             Case{{}, "A subcommand is required"},
             Case{{"frobnicate"}, ""},
             Case{{"list", "--format", "xml"}, "xml"},
             Case{{"list", "--sort", "speed"}, "speed"},
             Case{{"set-ip", macOf(1)}, "ADDRESS"},
             Case{{"set-ip", "02:5A:00:00:00", "127.1.0.9"},
                  "not a MAC address: \"02:5A:00:00:00\""},
             Case{{"set-ip", macOf(1), "127.1.0.900"}, "not an IPv4 address"},
             Case{{"set-ip", macOf(1), "127.1.0.9/40"}, "prefix"},
             Case{{"set-ip", macOf(1), "127.1.0.9/8", "--mask", "255.255.0.0"}, "differs"},
             Case{{"set-ip", macOf(1), "127.1.0.9", "--mask", "255.0.255.0"}, "not a subnet mask"},
             Case{{"set-ip", macOf(1), "127.1.0.9", "--gateway", "gw"}, "not a gateway"},
             Case{{"set-ip", macOf(1), "127.1.0.9", "--password-file", "/nonexistent/pw"},
                  "cannot open the password file /nonexistent/pw"},
             Case{{"set-ip", macOf(1), "127.1.0.9", "--password-file", tooLong.path()},
                  "255 bytes"},
             Case{{"set-ip", macOf(1), "127.1.0.9", "--password-file", "f", "--password-stdin"},
                  "excludes"},
             Case{{"set-ip", macOf(1), "127.1.0.9", "--password", "qrnv"}, "--password"},
             Case{{"set-ip", macOf(1), "127.1.0.9", "--timeout", "0"}, "timeout"},
             Case{{"check", "localhost"}, "not an IPv4 address"},
             Case{{"open", "hall"}, "neither a MAC nor an IPv4 address"},
             Case{{"provision", "/nonexistent/devices.csv"},
                  "cannot open /nonexistent/devices.csv"},
         }) {
        const ZelkctlRun run = runZelkctl(c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(run.code, ExitUsage) << joined << run.out << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << joined << ": " << run.err;
    }
    EXPECT_TRUE(logged("recv", from).empty());

    const ZelkctlRun version = runZelkctl({"--version"});
    EXPECT_EQ(version.code, ExitSuccess);
    EXPECT_EQ(version.out.rfind("zelkctl 1.", 0), 0u) << version.out;
    const ZelkctlRun help = runZelkctl({"set-ip", "--help"});
    EXPECT_EQ(help.code, ExitSuccess);
    EXPECT_NE(help.out.find("--password-stdin"), std::string::npos);
    EXPECT_NE(help.out.find("3  network set-up failure"), std::string::npos) << help.out;
}

// Taken addresses go on to the search, which finds no such device here.
TEST_F(ZelkctlOverSockets, SetIpTakesAndRefusesAddressesAsProvisionAndTheDialogDo) {
    for (const DeviceAddressCase& c : deviceAddressCases()) {
        std::vector<std::string> args = {"set-ip", macOf(9), c.ip};
        if (*c.mask) args.insert(args.end(), {"--mask", c.mask});
        if (*c.gateway) args.insert(args.end(), {"--gateway", c.gateway});
        SCOPED_TRACE(std::string(c.ip) + " " + c.mask + " " + c.gateway);
        const ZelkctlRun run = runZelkctl(args);
        if (!c.refusal) {
            EXPECT_EQ(run.code, ExitDeviceFailure) << run.err;
            EXPECT_NE(run.err.find("no such device answered discovery"), std::string::npos)
                << run.err;
            continue;
        }
        EXPECT_EQ(run.code, ExitUsage);
        EXPECT_EQ(run.err, std::string("zelkctl: ") + c.refusal + "\n");
    }
}

TEST_F(ZelkctlOverSockets, ASocketThatCannotBeOpenedExitsWithThree) {
    FakeSocketApi fake;
    fake.openErrno = EMFILE;
    setSocketApi(&fake);
    const ZelkctlRun run = runZelkctl({"list"});
    setSocketApi(nullptr);
    EXPECT_EQ(run.code, ExitNetworkSetUp);
    EXPECT_EQ(run.err, "zelkctl: cannot open the UDP discovery socket: Too many open files\n");
    EXPECT_TRUE(run.out.empty());
}

TEST_F(ZelkctlOverSockets, TheRealProgramReportsItsExitCodes) {
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", namedDevices()}}));
    auto run = [](const std::string& arguments) {
        FILE* pipe =
            popen((std::string(ZELKCTL_PATH) + " " + arguments + " 2>/dev/null").c_str(), "r");
        std::string out;
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        const int status = pclose(pipe);
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, out);
    };
    const auto [listed, printed] = run("list --format json");
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(json::parse(printed).size(), kNames.size());
    EXPECT_EQ(run("set-ip 02:5A:00:00:00:42 127.1.0.99").first, 1);
    EXPECT_EQ(run("set-ip").first, 2);
    EXPECT_EQ(run("list --adapter 192.0.2.1").first, 3);
    EXPECT_EQ(run("--version").second, "zelkctl " ZELK_VERSION "\n");
}

}  // namespace
}  // namespace zelk::test
