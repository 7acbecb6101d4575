// zelkctl against a host that forges answers: a forged acceptance is a conflict and never a
// success, and a forged discovery reply is named in every output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "cli/exit_codes.h"
#include "support/csv_reader.h"
#include "support/hostile_responder.h"
#include "support/raw_sockets.h"
#include "zelkctl_child.h"
#include "zelkctl_fixture.h"

namespace zelk::test {
namespace {

using namespace cli;
using Forgery = HostileResponder::Forgery;

// The same address as macOf(1), as the raw bytes that the forger takes.
constexpr std::array<std::uint8_t, 6> kDevice1 = {0x02, 0x5A, 0, 0, 0, 1};

using ZelkctlTrust = ZelkctlOverSockets;

TEST_F(ZelkctlTrust, AForgedAcceptanceIsAConflictInSetIpAndProvision) {
    // The device refuses the default password, so an acceptance can come from the forger alone.
    // Reporting it as a success would claim a change that never happened.
    json locked = device(1, "127.1.0.1", "Locked");
    locked["password"] = "tern-42";
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", {locked, device(2, "127.1.0.2", "Open")}}}));
    HostileResponder forger({ipv4("127.66.6.6"), Forgery::AcceptWithoutMac, kDevice1});
    ASSERT_TRUE(forger.start());

    const ZelkctlRun setIp = runZelkctl({"set-ip", macOf(1), "127.1.0.9", "--no-check"});
    EXPECT_EQ(setIp.code, ExitDeviceFailure);
    // Nothing may appear on standard output that a script could take for a result.
    EXPECT_EQ(setIp.out, "");
    EXPECT_NE(setIp.err.find("zelkctl: " + macOf(1) + ": conflicting answers from "),
              std::string::npos)
        << setIp.err;
    // The forger's address has to be in the message, because it tells the user which host to look
    // for.
    EXPECT_NE(setIp.err.find("127.66.6.6"), std::string::npos) << setIp.err;
    EXPECT_NE(setIp.err.find(": the device may not have taken the settings\n"), std::string::npos)
        << setIp.err;

    // The forger answers every request without a MAC: both rows are conflicts.
    ScratchFile csv("mac,ip\n" + macOf(1) + ",127.2.0.1\n" + macOf(2) + ",127.2.0.2\n");
    // Device 2 would accept the default password by itself, yet its row must be a conflict as
    // well: a true acceptance does not outweigh a second answer from another host.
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
    // The forged reply carries the MAC of device 1 and is held back by 50 ms, so that the real
    // device answers first. The checks below on address and name depend on that order.
    HostileResponder forger({ipv4("127.66.6.6"), Forgery::DiscoveryReply, kDevice1, 50ms});
    ASSERT_TRUE(forger.start());

    const ZelkctlRun csv = runZelkctl({"list", "--format", "csv"});
    ASSERT_EQ(csv.code, ExitSuccess) << csv.err;
    const auto rows = readCsvStrictly(csv.out);
    ASSERT_TRUE(rows) << csv.out;
    // The header and one device. The forged reply must not add a second row for the same MAC, nor
    // may it replace the first; it shows up as a warning in the last column checked here.
    ASSERT_EQ(rows->size(), 2u) << csv.out;
    EXPECT_EQ((*rows)[0][7], "warning");
    EXPECT_EQ((*rows)[1][0], "127.1.0.1");  // the first reply is kept
    EXPECT_EQ((*rows)[1][2], "Real");
    EXPECT_EQ((*rows)[1][7], "two devices answered for this MAC");

    const ZelkctlRun asJson = runZelkctl({"list", "--format", "json"});
    const json devices = json::parse(asJson.out);
    ASSERT_EQ(devices.size(), 1u);
    // The same sentence as in the CSV, so a reader of either format can search for one text.
    EXPECT_EQ(devices[0]["warning"], "two devices answered for this MAC");

    const ZelkctlRun table = runZelkctl({"list", "--format", "table"});
    EXPECT_NE(table.out.find("Warning"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("two devices answered for this MAC"), std::string::npos) << table.out;
}

// Names that act on a terminal or in a spreadsheet: every output shows them by the one rule,
// JSON gives them back exactly, and --raw-cells only drops the leading '.
TEST_F(ZelkctlTrust, HostileNamesGoOutInTheVisibleFormInEveryFormat) {
    // The first three begin with characters that a spreadsheet reads as a formula. The others
    // carry terminal control sequences, U+202E, which reverses the direction of the text, and the
    // invisible U+200B and U+2028.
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
    // Name i goes to device i + 1. Sorting by MAC in the runs below therefore gives the rows back
    // in the order of the list.
    for (std::size_t i = 0; i < names.size(); ++i)
        devices.push_back(
            device(int(i) + 1, ("127.1.0." + std::to_string(i + 1)).c_str(), names[i]));
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", devices}}));

    for (const bool raw : {false, true}) {
        std::vector<std::string> args = {"list", "--sort", "mac"};  // to a pipe: CSV
        if (raw) args.push_back("--raw-cells");
        const ZelkctlRun run = runZelkctl(args);
        ASSERT_EQ(run.code, ExitSuccess) << run.err;
        // Apart from line ends no control byte may remain. The cast matters where char is signed:
        // the bytes of a UTF-8 sequence would be negative there and would fail the comparison with
        // 0x20.
        for (char c : run.out)
            EXPECT_TRUE(c == '\r' || c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
        const auto rows = readCsvStrictly(run.out);
        ASSERT_TRUE(rows) << run.out;
        ASSERT_EQ(rows->size(), names.size() + 1);
        // Row 0 is the header, so name i is in row i + 1. Without --raw-cells the first three get
        // the apostrophe, as in '+1+1; with it they are +1+1, while the visible escapes stay in
        // both runs.
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ((*rows)[i + 1][2], (!raw && i < 3 ? "'" : "") + shown[i]) << i;
    }
    // JSON has its own escapes, so parsing must return the original bytes and not the visible
    // form.
    const json parsed = json::parse(runZelkctl({"list", "--sort", "mac", "--format", "json"}).out);
    ASSERT_EQ(parsed.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(parsed[i]["name"], names[i]) << i;
    const ZelkctlRun table = runZelkctl({"list", "--sort", "mac", "--format", "table"});
    for (const std::string& name : shown)
        EXPECT_NE(table.out.find(name), std::string::npos) << name << "\n" << table.out;
}

// Input that is too long, endless, empty or no file at all: exit 2 with the path and the
// reason, quickly, and nothing sent.
TEST_F(ZelkctlTrust, BoundedInputAndClearErrorsExitWithTwoAndSendNothing) {
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", {device(1, "127.1.0.1", "Unit")}}}));
    char dir[] = "/tmp/zelkctl-input-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/fifo", big = std::string(dir) + "/big.csv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int bigFd = open(big.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(bigFd, 0);
    // Four times the 16 MiB that zelkctl accepts. A program that read the file whole would show it
    // in the peak memory measured below.
    ASSERT_EQ(ftruncate(bigFd, 64 << 20), 0);  // 64 MiB of NUL bytes, sparse
    close(bigFd);
    // withNul passes its length of 8 because a string built from the bare literal would end at the
    // NUL. manyRows has 65537 rows, one above the limit; its rows are not valid either, but the
    // error must be the one about their number.
    ScratchFile longLine(std::string(300, 'p') + "\n"), empty(""),
        withNul(std::string("pw\0rest\n", 8)), manyRows([] {
            std::string text = "mac,ip\n";
            for (int i = 0; i < 65537; ++i) text += "x\n";
            return text;
        }());
    const std::string set = macOf(1);
    struct Case {
        std::vector<std::string> args;
        std::string input, message;
    };
    // message is a part of the error that must appear. The inputs sit beyond a limit or have no
    // end: 257 characters against a limit of 256, a device that gives bytes forever, and a fifo
    // that nobody writes to, for which --timeout ends the wait.
    const Case cases[] = {
        {{"set-ip", set, "127.1.0.9", "--password-file", "/dev/zero"}, "", "/dev/zero"},
        {{"set-ip", set, "127.1.0.9", "--password-file", longLine.path()}, "", "longer than 256"},
        {{"set-ip", set, "127.1.0.9", "--password-file", empty.path()}, "", "no password line"},
        {{"set-ip", set, "127.1.0.9", "--password-file", withNul.path()}, "", "NUL"},
        {{"set-ip", set, "127.1.0.9", "--password-file", dir}, "", "it is a directory"},
        {{"set-ip", set, "127.1.0.9", "--password-file", fifo, "--timeout", "0.3"},
         "",
         "nothing came to read within 0.3 s"},
        {{"set-ip", set, "127.1.0.9", "--password-stdin"}, "", "no password line"},
        {{"set-ip", set, "127.1.0.9", "--password-stdin"},
         std::string(257, 'a'),
         "longer than 256"},
        {{"set-ip", set, "127.1.0.9", "--password-stdin"}, std::string("a\0b\n", 4), "NUL"},
        {{"set-ip", set, "255.255.255.255"}, "", "broadcast"},
        {{"set-ip", set, "224.0.0.1/8"}, "", "multicast"},
        {{"set-ip", set, "127.1.0.9", "--gateway", "239.1.2.3"}, "", "multicast"},
        {{"set-ip", set, "127.1.0.9", "--timeout", "nan"}, "", "finite"},
        {{"check", "127.1.0.1", "--timeout", "inf"}, "", "finite"},
        {{"provision", dir}, "", "it is a directory"},
        {{"provision", "/dev/zero"}, "", "larger than 16 MiB"},
        {{"provision", big}, "", "larger than 16 MiB"},
        {{"provision", manyRows.path()}, "", "more than 65536 rows"},
    };
    // ru_maxrss is the highest memory use so far and does not fall again, so the difference taken
    // after the loop shows how far the cases pushed it up.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (const Case& c : cases) {
        const std::size_t from = m_sim.lineCount();
        const auto started = std::chrono::steady_clock::now();
        const ZelkctlRun run = runZelkctl(c.args, c.input);
        const auto took = std::chrono::steady_clock::now() - started;
        const std::string what = c.args[0] + " " + c.args.back();
        EXPECT_EQ(run.code, ExitUsage) << what << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << what << ": " << run.err;
        // Reading on without a bound would not end for /dev/zero; the longest wait that a case
        // asks for is 0.3 s.
        EXPECT_LT(took, 2s) << what;
        EXPECT_TRUE(logged("Request", from).empty()) << what;  // nothing was sent
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizers keep freed memory aside, so the peak means something only without them.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 50 * 1024) << "kB more at the peak";
#endif
    // The directory has to be empty before rmdir can remove it.
    unlink(fifo.c_str());
    unlink(big.c_str());
    rmdir(dir);
}

TEST_F(ZelkctlTrust, AByteOrderMarkIsSkippedAndAPasswordFileOthersMayReadIsWarnedOf) {
    ScratchFile csv("\xEF\xBB\xBFmac,ip\n" + macOf(1) + ",127.2.0.1\n");
    // If the mark were taken as part of the header, the first column would not be called mac and
    // the file would be refused. The dry run needs no devices, so the simulator starts after it.
    const ZelkctlRun dry = runZelkctl({"provision", csv.path(), "--dry-run"});
    EXPECT_EQ(dry.code, ExitSuccess) << dry.err;
    EXPECT_NE(dry.out.find("1 rows valid"), std::string::npos) << dry.out;

    ASSERT_TRUE(m_sim.startWithConfig({{"devices", {device(1, "127.1.0.1", "Unit")}}}));
    ScratchFile password("qrnv\n");
    // Sets the permissions explicitly to readable by group and others, so the warning does not
    // depend on how the scratch file was created.
    ASSERT_EQ(chmod(password.path().c_str(), 0644), 0);
    const ZelkctlRun run = runZelkctl(
        {"set-ip", macOf(1), "127.1.0.9", "--no-check", "--password-file", password.path()});
    // The warning does not stop the run: the password is still used and the change succeeds.
    EXPECT_EQ(run.code, ExitSuccess) << run.err;
    EXPECT_NE(run.err.find("zelkctl: warning: the password file " + password.path() +
                           " can be read by other users"),
              std::string::npos)
        << run.err;
}

// The real program: a result that cannot be written is no success.
TEST_F(ZelkctlTrust, AFailedWriteToStandardOutputSaysSoAndExitsWithOne) {
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", {device(1, "127.1.0.1", "Unit")}}}));
    for (const char* args : {"list --format json", "--version"}) {
        // The order of the redirections matters: standard error is first joined to the pipe, then
        // standard output alone moves to /dev/full, where each write fails for lack of space. The
        // other way round the message would be lost as well.
        FILE* pipe =
            popen((std::string(ZELKCTL_PATH) + " " + args + " 2>&1 >/dev/full").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string err;
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) err.append(buffer, n);
        // pclose waits for the shell and returns its wait status, which has to be taken apart with
        // the W macros before it can be compared with 1.
        const int status = pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << args << ": " << status;
        EXPECT_NE(err.find("zelkctl: cannot write to standard output"), std::string::npos)
            << args << ": " << err;
    }
}

// Device k at 127.1.0.k that takes about 0.7 s a row (with the confirm wait) to provision.
json slowUnit(int k) {
    // The delay keeps a run of several devices going long enough for the tests below to act in the
    // middle of it.
    return device(k, ("127.1.0." + std::to_string(k)).c_str(), "Unit",
                  {{"set_address_delay_ms", 200}, {"apply_on", "set-address"}});
}

// SIGINT or SIGTERM halfway through a provisioning run: the rows done and not done are
// reported, and the exit code is the signal's.
TEST_F(ZelkctlTrust, ASignalDuringProvisionReportsTheRowsDoneAndNotDone) {
    json devices = json::array();
    std::string csv = "mac,ip\n";
    for (int k = 1; k <= 12; ++k) {
        devices.push_back(slowUnit(k));
        csv += macOf(k) + ",127.2.0." + std::to_string(k) + "\n";
    }
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", devices}}));
    ScratchFile file(csv);
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // Both signals use the same simulator, so the second round must not take a request logged
        // in the first for its own.
        const std::size_t from = m_sim.lineCount();
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        ZelkctlChild child({"provision", file.path(), "--no-check"}, {.out = out[1]});
        // The child gets its own copy of the write end. The parent's copy must be closed, or the
        // read below would not see the end of the output after the child has gone.
        close(out[1]);
        ASSERT_TRUE(child.started());
        // Halfway: once the second row's request is out, the first row is done.
        const auto second = m_sim.waitForLine(
            [&](const std::string& line) {
                // Both parts are needed: the request alone would match the first row, and the MAC
                // alone could match other lines about device 2.
                return line.find("SetAddressRequest") != std::string::npos &&
                       line.find(macOf(2)) != std::string::npos;
            },
            30s, from);
        EXPECT_TRUE(second);
        child.signal(signal);
        // Reads until the child closes its output, and does so before waiting for it, so the child
        // cannot hang on a full pipe.
        const std::string text = readToEnd(out[0]);
        close(out[0]);
        int status = 0;
        ASSERT_TRUE(child.endsWithin(30s, status));
        ASSERT_TRUE(WIFEXITED(status)) << status;
        // The program ends by itself with the shell's number for the signal: 130 for SIGINT (2)
        // and 143 for SIGTERM (15).
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << text;
        // Every row is reported: some taken, the rest not done.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13) << text;
        // The row says accepted where a complete run would say ok.
        EXPECT_NE(text.find(macOf(1) + " 127.2.0.1: accepted: the device accepted"),
                  std::string::npos)
            << text;
        // With the signal sent at row 2 and about 0.7 s for each row, row 12 is far from being
        // started.
        EXPECT_NE(text.find(macOf(12) + " 127.2.0.12: not-done"), std::string::npos) << text;
        EXPECT_NE(text.find("; stopped by signal " + std::to_string(signal) + ": "),
                  std::string::npos)
            << text;
    }
}

// The first row's line reaches a pipe while the last device is still to be done, and the
// JSON array read whole at the end holds every row once.
TEST_F(ZelkctlTrust, ProvisionWritesEachRowWhenItsResultIsKnown) {
    json devices = json::array();
    json locked = device(1, "127.1.0.1", "Locked");
    locked["password"] = "tern-42";  // refuses the default password at once
    devices.push_back(locked);
    std::string csv = "mac,ip\n" + macOf(1) + ",127.2.0.1\n";
    for (int k = 2; k <= 8; ++k) {
        devices.push_back(slowUnit(k));
        csv += macOf(k) + ",127.2.0." + std::to_string(k) + "\n";
    }
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", devices}}));
    ScratchFile file(csv);
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ZelkctlChild child({"provision", file.path(), "--no-check", "--format", "json"},
                       {.out = out[1]});
    close(out[1]);
    ASSERT_TRUE(child.started());
    std::string text;
    char buffer[4096];
    // The opening bracket has a line of its own, so the second line end completes the first row.
    // If the child ends early, read returns 0 and the loop stops instead of waiting forever.
    while (std::count(text.begin(), text.end(), '\n') < 2) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    // Read before the last device's request went out (the state dump waits for the log).
    m_sim.deviceStates();
    EXPECT_TRUE(m_sim.linesContaining("SetAddressRequest mac=" + macOf(8)).empty()) << text;
    // The text begins with the bracket and a line end at positions 0 and 1, so the search from 2
    // finds the end of the first row.
    const std::string first = text.substr(0, text.find('\n', 2) + 1);
    EXPECT_EQ(first.substr(0, 4), "[\n  ") << text;
    // The row must parse by itself. A comma at the end of its line would make json::parse throw,
    // so the separator has to come with the next row.
    const json row = json::parse(first.substr(4));
    EXPECT_EQ(row["line"], 2);
    EXPECT_EQ(row["result"], "refused");

    // Adds the rest to what was already read, so the array is parsed below from its first byte to
    // its last.
    text += readToEnd(out[0]);
    close(out[0]);
    int status = 0;
    ASSERT_TRUE(child.endsWithin(30s, status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), ExitDeviceFailure);
    const json rows = json::parse(text);
    ASSERT_EQ(rows.size(), 8u) << text;
    // A set keeps each line number once. Eight rows with eight different numbers mean that none is
    // repeated and none is missing.
    std::set<int> lines;
    for (const json& r : rows) {
        lines.insert(r["line"].get<int>());
        if (r["line"] != 2) {
            EXPECT_EQ(r["result"], "ok") << r;
        }
    }
    EXPECT_EQ(lines.size(), 8u);
}

// A reader that goes before the run ends (| head) stops neither the run nor its journal:
// every device gets its settings, and the lost output is exit status 1, not SIGPIPE.
TEST_F(ZelkctlTrust, AClosedPipeDoesNotStopAProvisioningRun) {
    ASSERT_TRUE(m_sim.startWithConfig(
        {{"devices", {device(1, "127.1.0.1", "A"), device(2, "127.1.0.2", "B")}}}));
    ScratchFile file("mac,ip\n" + macOf(1) + ",127.2.0.1\n" + macOf(2) + ",127.2.0.2\n");
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    // Closed before the child starts, so there is no moment at which a write could still succeed.
    close(out[0]);  // nobody reads: the first write fails
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ZelkctlChild child({"provision", file.path(), "--no-check"}, {.out = out[1], .err = null});
    close(out[1]);
    close(null);
    ASSERT_TRUE(child.started());
    int status = 0;
    ASSERT_TRUE(child.endsWithin(30s, status));
    // A child killed by SIGPIPE would not count as exited, so this is the check that the signal
    // did not end it.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // Both devices must have the new address, also the second, whose turn came with the output
    // already gone.
    for (int k = 1; k <= 2; ++k) {
        const auto state = m_sim.deviceState(macOf(k));
        ASSERT_TRUE(state);
        EXPECT_NE(state->find("ip=127.2.0." + std::to_string(k) + " "), std::string::npos)
            << *state;
    }
}

// Ctrl+C at the password prompt on a terminal: the terminal gets its echo back.
// A pipe nobody writes to, or a terminal nobody types at: the wait ends at --timeout.
TEST_F(ZelkctlTrust, APasswordNobodyGivesOnStandardInputIsWaitedForAtMostTheTimeout) {
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "pipe");
        int ours = -1, theirs = -1, errors[2];
        ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
        if (terminal) {
            ASSERT_EQ(openpty(&ours, &theirs, nullptr, nullptr, nullptr), 0);
        } else {
            int ends[2];
            // The write end has to stay open until the child has ended. Closing it would give the
            // child an end of file at once, and the error would be the one about a missing
            // password line and not the timeout.
            ASSERT_EQ(pipe(ends), 0);
            theirs = ends[0];
            ours = ends[1];  // held open and never written
        }
        const auto start = std::chrono::steady_clock::now();
        ZelkctlChild child(
            {"set-ip", "02:5A:00:00:00:01", "127.1.0.9", "--password-stdin", "--timeout", "1"},
            {.in = theirs, .err = errors[1]});
        // The parent gives up its copies; with errors[1] still open here, the read of the messages
        // would not end.
        close(theirs);
        close(errors[1]);
        ASSERT_TRUE(child.started());
        int status = 0;
        ASSERT_TRUE(child.endsWithin(20s, status));
        const auto spent = std::chrono::steady_clock::now() - start;
        // Read after the child has ended, which works because its few lines fit into the pipe.
        const std::string said = readToEnd(errors[0]);
        close(errors[0]);
        close(ours);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        EXPECT_NE(said.find("no password on standard input within 1 s"), std::string::npos) << said;
        // Well above the timeout of 1 s to allow for a slow machine, yet still proof that the wait
        // has an end.
        EXPECT_LT(spent, 10s);
    }
}

TEST_F(ZelkctlTrust, ASignalAtThePasswordPromptRestoresTheEcho) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        int terminal = -1;
        // The child gets the new terminal as its standard input, output and error and as its
        // controlling terminal; the parent holds the other side and sees what is shown there.
        const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
        ASSERT_GE(child, 0);
        if (child == 0) {
            execl(ZELKCTL_PATH, "zelkctl", "set-ip", "02:5A:00:00:00:01", "127.1.0.9",
                  "--password-stdin", static_cast<char*>(nullptr));
            // Reached only if execl failed. _exit leaves without running the exit handlers and
            // flushing the buffers that the child copied from the test process.
            _exit(127);
        }
        std::string shown;
        char buffer[256];
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (shown.find("Device password: ") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd entry{terminal, POLLIN, 0};
            // poll waits 100 ms at a time, so the deadline is looked at again even when the child
            // prints nothing.
            if (poll(&entry, 1, 100) <= 0) continue;
            const ssize_t n = read(terminal, buffer, sizeof buffer);
            // Once the child has gone, reading its terminal fails or gives nothing, and waiting
            // longer for the prompt is pointless.
            if (n <= 0) break;
            shown.append(buffer, static_cast<std::size_t>(n));
        }
        ASSERT_NE(shown.find("Device password: "), std::string::npos) << shown;
        termios during{};
        // Asked on the parent's side, which on Linux reports the settings of the terminal that the
        // child uses. The echo must be off by the time the prompt can be seen, or the first keys
        // typed would show.
        ASSERT_EQ(tcgetattr(terminal, &during), 0);
        EXPECT_EQ(during.c_lflag & ECHO, 0u);  // the typing is not shown
        kill(child, signal);
        int status = 0;
        ASSERT_TRUE(childEndsWithin(child, 20s, status));
        // Here the program dies of the signal itself, unlike the provisioning run, which catches
        // it and exits with 128 + signal.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        termios after{};
        // Read after the child has ended, so what is found is what a shell on this terminal would
        // be left with.
        ASSERT_EQ(tcgetattr(terminal, &after), 0);
        EXPECT_NE(after.c_lflag & ECHO, 0u);
        close(terminal);
    }
}

}  // namespace
}  // namespace zelk::test
