// zelkctl set-ip, check and open against simulated devices over real sockets: the passwords
// it sends, the addresses it takes, its failures.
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

// The three cases differ in how the MAC is written (lower case with colons, hyphens, no
// separators), in where the password comes from, and in how the mask is given (not at all, as /16,
// with --mask).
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
    // The first line alone is the password, without its CRLF ending. Device 2 accepts just
    // "tern-42", so a CR left at the end would make it refuse.
    ScratchFile file("tern-42\r\nsecond line ignored\n");

    // input is what the run reads from standard input; state is a part of the simulator's
    // description of the device that must be there afterwards.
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
        // None of the cases has --no-check, so the run goes on to probe the new address and
        // reports the outcome.
        EXPECT_NE(run.out.find(": reachable"), std::string::npos) << run.out;
        const auto state = m_sim.deviceState(macOf(c.device));
        ASSERT_TRUE(state);
        EXPECT_NE(state->find(c.state), std::string::npos) << *state;
        // With no matching lines this loop would pass as well; the state checked above is what
        // shows that a request arrived and was applied.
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
        // The device's password belongs to the case and is part of the configuration given at the
        // start, so the simulator is restarted for each case.
        m_sim.stop();
        ASSERT_TRUE(m_sim.startWithConfig({{"devices", json::array({locked})}}));
        placeSettingsFile(c, SettingsFile::path());
        const std::size_t from = m_sim.lineCount();
        const std::string ip = "127.1.0." + std::to_string(address++);
        const ZelkctlRun run = runZelkctl({"set-ip", macOf(1), ip, "--no-check"});
        // Removed before the results are judged: the ASSERT below can leave the test early, and a
        // later run must not find this case's settings. remove_all works on a directory as well as
        // on a file.
        std::filesystem::remove_all(SettingsFile::path());
        // A null because marks a setting that can be read; otherwise it holds the reason that
        // zelkctl must give.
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
            // Not even a discovery request reached the simulator, so the setting has to be judged
            // before the search starts.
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
    // The cases fail at four different points: the device refuses, it does not answer the request,
    // it takes the change but its web server cannot be reached, or discovery does not find it. In
    // the first, the ESC byte of the device's message must come out as the four characters \x1B.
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
    // Compared whole, so an extra line would fail too. The command gave neither mask nor gateway,
    // and the output still names the ones now in force.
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
    // The message must repeat the timeout as it was given, with its fraction.
    const ZelkctlRun refused = runZelkctl({"check", "127.1.0.2", "--timeout", "0.5"});
    EXPECT_EQ(refused.code, ExitDeviceFailure);
    EXPECT_NE(refused.err.find("within 0.5 s"), std::string::npos) << refused.err;

    // A stand-in for the desktop's opener that records its arguments.
    char dir[] = "/tmp/zelkctl-opener-XXXXXX";
    // mkdtemp writes the final name into dir itself, so dir has to be a writable array and is
    // valid as a path only from here on.
    ASSERT_TRUE(mkdtemp(dir));
    const std::string opener = std::string(dir) + "/xdg-open";
    const std::string record = std::string(dir) + "/opened";
    // The temporary stream is closed at the end of this statement, so the script is complete
    // before it can be run. It appends each argument followed by a bar, which makes extra or split
    // arguments visible in the record.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$@\" >>" << record << "\n";
    // Without the execute permission a search of PATH would not run the script.
    chmod(opener.c_str(), 0755);
    // Copied into a string because the pointer from getenv may become invalid once setenv changes
    // the variable.
    const std::string savedPath = std::getenv("PATH");
    // The directory goes first, so the script is found before an opener installed on the machine.
    // The rest of PATH stays usable.
    setenv("PATH", (std::string(dir) + ":" + savedPath).c_str(), 1);

    const ZelkctlRun byMac = runZelkctl({"open", macOf(1)});
    const ZelkctlRun byAddress = runZelkctl({"open", "127.1.0.1"});
    const ZelkctlRun unreachable = runZelkctl({"open", "127.1.0.2"});
    const ZelkctlRun noAddress = runZelkctl({"open", macOf(3)});
    // Put back at once, so that later tests in this process do not look in a directory that is
    // about to go.
    setenv("PATH", savedPath.c_str(), 1);

    EXPECT_EQ(byMac.code, ExitSuccess) << byMac.err;
    EXPECT_EQ(byAddress.code, ExitSuccess) << byAddress.err;
    EXPECT_EQ(unreachable.code, ExitDeviceFailure);
    EXPECT_EQ(noAddress.code, ExitDeviceFailure);
    EXPECT_NE(noAddress.err.find("has no address yet"), std::string::npos) << noAddress.err;
    std::ifstream opened(record);
    std::string calls((std::istreambuf_iterator<char>(opened)), std::istreambuf_iterator<char>());
    // Two entries for four runs: the MAC was turned into the device's address, and the two failed
    // runs did not reach the opener.
    EXPECT_EQ(calls, "http://127.1.0.1|http://127.1.0.1|");
    // rmdir removes only an empty directory, so the two files go first.
    unlink(record.c_str());
    unlink(opener.c_str());
    rmdir(dir);
}

// Taken addresses go on to the search, which finds no such device here.
TEST_F(ZelkctlOverSockets, SetIpTakesAndRefusesAddressesAsProvisionAndTheDialogDo) {
    for (const DeviceAddressCase& c : deviceAddressCases()) {
        std::vector<std::string> args = {"set-ip", macOf(9), c.ip};
        // An empty mask or gateway in the table means that the option is left off the command
        // line.
        if (*c.mask) args.insert(args.end(), {"--mask", c.mask});
        if (*c.gateway) args.insert(args.end(), {"--gateway", c.gateway});
        SCOPED_TRACE(std::string(c.ip) + " " + c.mask + " " + c.gateway);
        const ZelkctlRun run = runZelkctl(args);
        // A null refusal marks an address that must be taken. The run then still fails, but with
        // ExitDeviceFailure from the search and not with ExitUsage, and that difference is what
        // the test reads.
        if (!c.refusal) {
            EXPECT_EQ(run.code, ExitDeviceFailure) << run.err;
            EXPECT_NE(run.err.find("no such device answered discovery"), std::string::npos)
                << run.err;
            continue;
        }
        EXPECT_EQ(run.code, ExitUsage);
        // The whole of standard error is compared, so the wording must match the shared table
        // exactly.
        EXPECT_EQ(run.err, std::string("zelkctl: ") + c.refusal + "\n");
    }
}

}  // namespace
}  // namespace zelk::test
