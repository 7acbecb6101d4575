// zelkctl list, its usage and input errors and its exit codes, against simulated devices over
// real sockets (set-ip and provision have files of their own).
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

// Entry i gets MAC i + 1 and model code 2i + 1, so a test can work out from a MAC alone which name
// and model to expect. The address list needs an entry for each name.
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

// The MACs stay in the order of the output, which is what the sorting checks compare.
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
    // ASSERT guards the loop and the look at parsed[0] below, which need a full list.
    ASSERT_EQ(parsed.size(), kNames.size());
    // By address, as the window sorts by its first column; 0.0.0.0 first.
    EXPECT_EQ(macsOfJson(asJson.out),
              (std::vector<std::string>{macOf(3), macOf(5), macOf(7), macOf(6), macOf(2), macOf(4),
                                        macOf(1)}));
    for (const json& d : parsed) {
        // The first 15 characters of a MAC are its fixed part, and the last two are hexadecimal.
        // 02:5A:00:00:00:07 gives 7, so index 6, the name "alpha" and model code 13.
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
    // One row per device and the header. The strict reader has to keep the name with a line break
    // in it within one row for this count to hold.
    ASSERT_EQ(rows->size(), kNames.size() + 1);
    EXPECT_EQ((*rows)[0], (std::vector<std::string>{"ip", "mac", "name", "product", "mask",
                                                    "gateway", "label", "warning", "adapter"}));
    // Through the system's routing (only lo here) no adapter is named.
    EXPECT_EQ((*rows)[1][8], "");
    // Byte order, as the window's name column: capitals before small letters.
    std::vector<std::string> names;
    for (std::size_t r = 1; r < rows->size(); ++r) names.push_back((*rows)[r][2]);
    std::vector<std::string> expected = kNames;
    // std::string compares bytes as unsigned values, which gives Comma, Gr, Say, Zeta, alpha,
    // bell, two. The two checks below pin this order, so that the comparison does not merely
    // repeat whatever the sort does.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected[2], "Say \"hi\"");
    EXPECT_EQ(expected[4], "alpha");
    // In the visible form (export/safe_text.h), as everywhere: a pipe to a terminal acts no more.
    for (std::string& name : expected) name = visibleText(name);
    // The expected names are sorted raw and made visible afterwards, so the order must come from
    // the bytes the device sent and not from their escaped form.
    EXPECT_EQ(names, expected);

    // Into a pipe CSV is the default; on a terminal the table is, and nothing in it is a raw
    // control character.
    EXPECT_EQ(runZelkctl({"list"}).out.rfind(
                  "ip,mac,name,product,mask,gateway,label,warning,adapter\r\n", 0),
              0u);
    // The third argument makes the run believe that its output is a terminal, which is what
    // selects the table.
    const ZelkctlRun table = runZelkctl({"list"}, "", true);
    ASSERT_EQ(table.code, ExitSuccess);
    EXPECT_EQ(table.out.rfind("IP address", 0), 0u) << table.out;
    for (char c : table.out)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    EXPECT_NE(table.out.find("bell\\x07 \\x1B[31mred"), std::string::npos) << table.out;
    // The name with a line break must not split its row, so seven devices and the heading give
    // exactly eight lines.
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
    // An empty network is no error for list. The hint goes to the error stream, so the standard
    // output still parses as an empty JSON array.
    EXPECT_EQ(run.code, ExitSuccess);
    EXPECT_EQ(json::parse(run.out), json::array());
    EXPECT_NE(run.err.find("no devices answered"), std::string::npos) << run.err;
}

TEST_F(ZelkctlOverSockets, UsageAndInputErrorsExitWithTwoBeforeAnythingIsSent) {
    // A device is running although each command is wrong, so a request sent too early would be
    // received and show up in the simulator's log.
    ASSERT_TRUE(
        m_sim.startWithConfig({{"devices", json::array({device(1, "127.1.0.1", "Hall")})}}));
    // 256 characters is one more than a password may have. The file has to outlive the loop, as
    // its destructor deletes it.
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
        // The command is put back together for the failure message, since the cases share one loop
        // and would otherwise look alike.
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(run.code, ExitUsage) << joined << run.out << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << joined << ": " << run.err;
    }
    // One check covers the whole table: since the position taken before the loop, the simulator
    // has logged nothing received.
    EXPECT_TRUE(logged("recv", from).empty());

    const ZelkctlRun version = runZelkctl({"--version"});
    // Version and help end with success although no subcommand does any work, unlike the empty
    // command line in the table above.
    EXPECT_EQ(version.code, ExitSuccess);
    EXPECT_EQ(version.out.rfind("zelkctl 1.", 0), 0u) << version.out;
    const ZelkctlRun help = runZelkctl({"set-ip", "--help"});
    EXPECT_EQ(help.code, ExitSuccess);
    EXPECT_NE(help.out.find("--password-stdin"), std::string::npos);
    EXPECT_NE(help.out.find("3  network set-up failure"), std::string::npos) << help.out;
}

TEST_F(ZelkctlOverSockets, ASocketThatCannotBeOpenedExitsWithThree) {
    FakeSocketApi fake;
    // EMFILE is what the system gives when a process has no file descriptors left; the fake
    // returns it without using them up.
    fake.openErrno = EMFILE;
    setSocketApi(&fake);
    const ZelkctlRun run = runZelkctl({"list"});
    // The real sockets come back before the checks, so that nothing later in the process uses the
    // fake once it goes out of scope.
    setSocketApi(nullptr);
    EXPECT_EQ(run.code, ExitNetworkSetUp);
    // The whole text is compared, so the system's own wording of the error must be passed on. The
    // standard output stays empty for a script that reads it.
    EXPECT_EQ(run.err, "zelkctl: cannot open the UDP discovery socket: Too many open files\n");
    EXPECT_TRUE(run.out.empty());
}

TEST_F(ZelkctlOverSockets, TheRealProgramReportsItsExitCodes) {
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", namedDevices()}}));
    // This starts the built program through a shell, where the other tests call its code in this
    // process. The result pairs the exit code with the standard output, and -1 stands for an end
    // by a signal.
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
    // The codes are written as plain numbers here and not as the named constants, so renumbering a
    // constant would fail this test. Scripts see only the numbers.
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(json::parse(printed).size(), kNames.size());
    // The simulated MACs end in 01 to 07, so no device answers to 42 and the change fails with 1.
    EXPECT_EQ(run("set-ip 02:5A:00:00:00:42 127.1.0.99").first, 1);
    EXPECT_EQ(run("set-ip").first, 2);
    EXPECT_EQ(run("list --adapter 192.0.2.1").first, 3);
    EXPECT_EQ(run("--version").second, "zelkctl " ZELK_VERSION "\n");
}

}  // namespace
}  // namespace zelk::test
