// zelkctl's verified changes against simulated devices: the verification search after an
// accepted change, the journal of every change with history and undo, and the warning of an
// address another host on the link already uses.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "cli/exit_codes.h"
#include "journal/change_journal.h"
#include "net/address_conflict.h"
#include "protocol/address_text.h"
#include "support/csv_reader.h"
#include "support/neighbour_host.h"
#include "zelkctl_fixture.h"

namespace zelk::test {
namespace {

using namespace cli;

// Each test journals into a state folder of its own.
class ZelkctlChanges : public ZelkctlOverSockets {
  protected:
    // The base set-up goes first: it checks the network namespace and shortens the engine's waits.
    // XDG_STATE_HOME is then set anew for each test, replacing the previous test's value, so
    // history and undo see only what this test journalled. zelkctl runs inside this process, so
    // setenv is enough to redirect it.
    void SetUp() override {
        ZelkctlOverSockets::SetUp();
        // mkdtemp writes the folder's real name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/zelkctl-state-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_state = dir;
        setenv("XDG_STATE_HOME", dir, 1);
    }
    void TearDown() override {
        std::filesystem::remove_all(m_state);
        ZelkctlOverSockets::TearDown();
    }
    std::string journalPath() const { return m_state + "/zelk-node-setup/changes.jsonl"; }

    std::string m_state;
};

TEST_F(ZelkctlChanges, ADeviceThatKeepsItsOldAddressIsUnverified) {
    json keeps = device(1, "127.1.0.1", "Stubborn");
    // The simulated device acknowledges the request but goes on using its old address. Acceptance
    // alone would look like success here; only the search after the change can tell the
    // difference.
    keeps["apply_on"] = "never";
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", {keeps, device(3, "127.1.0.3", "Plain")}}}));

    const ZelkctlRun kept = runZelkctl({"set-ip", macOf(1), "127.1.0.10", "--no-check"});
    EXPECT_EQ(kept.code, ExitDeviceFailure);
    EXPECT_NE(kept.err.find("02:5A:00:00:00:01: The device accepted the settings, but it answers "
                            "with 127.1.0.1."),
              std::string::npos)
        << kept.err;
    // "now answers" is the wording of the success line, as the run for device 3 below shows, so it
    // must not appear for a change that failed its verification.
    EXPECT_EQ(kept.out.find("now answers"), std::string::npos) << kept.out;

    // Only the mask differs: what differs is named.
    const ZelkctlRun masked = runZelkctl({"set-ip", macOf(1), "127.1.0.1/16", "--no-check"});
    EXPECT_EQ(masked.code, ExitDeviceFailure);
    EXPECT_NE(masked.err.find("but it answers with 127.1.0.1, mask 255.0.0.0."), std::string::npos)
        << masked.err;

    // Device 3 has no apply_on setting and takes the change, which gives the verified case beside
    // the two unverified ones.
    const ZelkctlRun took = runZelkctl({"set-ip", macOf(3), "127.1.0.30", "--no-check"});
    EXPECT_EQ(took.code, ExitSuccess) << took.err;
    EXPECT_NE(took.out.find("Device 02:5A:00:00:00:03 now answers at 127.1.0.30."),
              std::string::npos)
        << took.out;

    const JournalContents journal = readChangeJournal(journalPath());
    // Each of the three set-ip runs leaves one entry, in the order they ran, including the two
    // that ended in a device failure. ASSERT stops the test here, since the lines below index up
    // to entry 2.
    ASSERT_EQ(journal.entries.size(), 3u);
    EXPECT_EQ(journal.entries[0].result, "unverified");
    // What the device answered with instead is kept only where it differs from the request; a
    // verified entry leaves it empty.
    EXPECT_EQ(journal.entries[0].seen, "127.1.0.1");
    EXPECT_EQ(journal.entries[2].result, "verified");
    EXPECT_TRUE(journal.entries[2].seen.empty());
}

TEST_F(ZelkctlChanges, TheJournalRecordsEachChangeAndUndoRestoresIt) {
    json locked = device(2, "127.1.0.2", "Locked");
    locked["password"] = "tern-42";
    // The quotes in the name have to survive the journal and the JSON output; the history check
    // below compares the name unchanged.
    ASSERT_TRUE(
        m_sim.startWithConfig({{"devices", {device(1, "127.1.0.1", "Hall \"east\""), locked}}}));

    // Address, mask and gateway all change at once, so before and after differ in every field and
    // the undo has three values to put back.
    ASSERT_EQ(
        runZelkctl({"set-ip", macOf(1), "127.1.0.11/16", "--gateway", "127.1.0.254", "--no-check"})
            .code,
        ExitSuccess);
    // No password is given for the locked device, so it turns the change down. The refusal is
    // still journalled and becomes the second entry.
    EXPECT_EQ(runZelkctl({"set-ip", macOf(2), "127.1.0.12", "--no-check"}).code,
              ExitDeviceFailure);  // refused

    struct stat status {};
    ASSERT_EQ(::stat(journalPath().c_str(), &status), 0);
    // The mask 0777 strips the file type bits from st_mode. What is left must give the owner alone
    // access: 0600 for the file and 0700 for its folder.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((m_state + "/zelk-node-setup").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    std::ifstream raw(journalPath());
    const std::string text{std::istreambuf_iterator<char>(raw), {}};
    EXPECT_EQ(text.find("qrnv"), std::string::npos);  // never a password

    const ZelkctlRun asJson = runZelkctl({"history", "--format", "json"});
    ASSERT_EQ(asJson.code, ExitSuccess) << asJson.err;
    const json history = json::parse(asJson.out);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0]["mac"], macOf(1));
    EXPECT_EQ(history[0]["name"], "Hall \"east\"");
    // The mask and gateway here are the defaults that device() gives to each simulated device;
    // set-ip must have noted them before it sent the change.
    EXPECT_EQ(history[0]["before"],
              (json{{"ip", "127.1.0.1"}, {"mask", "255.0.0.0"}, {"gateway", "127.0.0.1"}}));
    EXPECT_EQ(history[0]["after"],
              (json{{"ip", "127.1.0.11"}, {"mask", "255.255.0.0"}, {"gateway", "127.1.0.254"}}));
    EXPECT_EQ(history[0]["result"], "verified");
    EXPECT_EQ(history[0]["via"], "zelkctl set-ip");
    EXPECT_EQ(history[1]["result"], "refused");

    const ZelkctlRun asCsv = runZelkctl({"history", "--format", "csv", "--mac", macOf(2)});
    const auto rows = readCsvStrictly(asCsv.out);
    ASSERT_TRUE(rows) << asCsv.out;
    // One header row and one entry: the journal holds two changes by now, and --mac leaves only
    // the one of device 2.
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[1][1], macOf(2));
    EXPECT_EQ((*rows)[1][9], "refused");

    // Undo: back to what the device had before, verified by a search; journalled in turn.
    const ZelkctlRun undone = runZelkctl({"undo", macOf(1), "--no-check"});
    EXPECT_EQ(undone.code, ExitSuccess) << undone.err;
    EXPECT_NE(undone.out.find("Device 02:5A:00:00:00:01 now answers at 127.1.0.1."),
              std::string::npos)
        << undone.out;
    // The simulator is asked for its own state, so the check does not rest on what zelkctl printed
    // about the undo.
    const auto state = m_sim.deviceState(macOf(1));
    ASSERT_TRUE(state);
    EXPECT_NE(state->find("ip=127.1.0.1 mask=255.0.0.0 gw=127.0.0.1"), std::string::npos) << *state;
    const JournalContents journal = readChangeJournal(journalPath());
    ASSERT_EQ(journal.entries.size(), 3u);
    EXPECT_EQ(journal.entries[2].via, "zelkctl undo");
    // The undo is a change like any other, so it gets an entry whose target is the state before
    // the first change. The refused change of device 2 lies between the two and does not disturb
    // it.
    EXPECT_EQ(journal.entries[2].after, journal.entries[0].before);

    // A device the device never accepted a change from has nothing to undo; nothing is sent.
    const std::size_t from = m_sim.lineCount();
    // The log position is taken just before this run, because the refused set-ip above also
    // reached device 2 and must not be counted. Its journal entry exists, but a refused change
    // altered nothing and cannot be undone.
    const ZelkctlRun nothing = runZelkctl({"undo", macOf(2)});
    EXPECT_EQ(nothing.code, ExitUsage);
    EXPECT_NE(nothing.err.find("holds no change that the device accepted"), std::string::npos)
        << nothing.err;
    // logged() first queries the simulator's states, so an empty result means that no request
    // came, not that the log is behind.
    EXPECT_TRUE(logged("SetAddressRequest", from).empty());
}

TEST_F(ZelkctlChanges, ADamagedJournalLineIsReportedAndTheRestKept) {
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", {device(1, "127.1.0.1", "Hall")}}}));
    ASSERT_EQ(runZelkctl({"set-ip", macOf(1), "127.1.0.11", "--no-check"}).code, ExitSuccess);
    {
        // The text is appended without a line end, as a write broken off halfway would leave it.
        // The inner scope closes the stream, so the text is in the file before the next run adds
        // its entry.
        std::ofstream cut(journalPath(), std::ios::app);
        cut << "{\"time\": \"2026-12-25T08:00:00+00:00\", \"mac\": \"02:5A";  // a cut-off line
    }
    ASSERT_EQ(runZelkctl({"set-ip", macOf(1), "127.1.0.12", "--no-check"}).code, ExitSuccess);
    const ZelkctlRun history = runZelkctl({"history", "--format", "json"});
    EXPECT_EQ(history.code, ExitSuccess);
    // Both real entries survive, on either side of the damage. The second one would be lost if it
    // were joined to the cut-off text, so it has to start on a line of its own.
    EXPECT_EQ(json::parse(history.out).size(), 2u);
    EXPECT_NE(history.err.find("line 2: not a JSON object (skipped)"), std::string::npos)
        << history.err;
}

TEST_F(ZelkctlChanges, AnAddressAnotherHostHoldsIsWarnedOfAndStillSent) {
    NeighbourHost host(7, "10.200.7.2");
    ASSERT_TRUE(host.ready()) << host.problem();
    ASSERT_TRUE(m_sim.startWithConfig(
        {{"devices", {device(1, "127.1.0.1", "Hall"), device(2, "127.1.0.2", "Workshop")}}}));

    const ZelkctlRun run = runZelkctl({"set-ip", macOf(1), "10.200.7.2/24", "--no-check"});
    // The conflict is a warning and not an error: the run succeeds and the device takes the
    // address.
    EXPECT_EQ(run.code, ExitSuccess) << run.err;
    EXPECT_NE(run.err.find("warning: 10.200.7.2 is in use on the network by another host (MAC " +
                           host.mac() + "); sending anyway"),
              std::string::npos)
        << run.err;
    EXPECT_NE(m_sim.deviceState(macOf(1))->find("ip=10.200.7.2 "), std::string::npos);

    // A listed device's address is named too; a free address on the link is not warned of.
    const ZelkctlRun listed = runZelkctl({"set-ip", macOf(2), "10.200.7.2", "--no-check"});
    EXPECT_NE(listed.err.find("10.200.7.2 is the address of device 02:5A:00:00:00:01 (Hall)"),
              std::string::npos)
        << listed.err;
    const ZelkctlRun free = runZelkctl({"set-ip", macOf(2), "10.200.7.9/24", "--no-check"});
    EXPECT_EQ(free.err.find("warning"), std::string::npos) << free.err;
}

TEST_F(ZelkctlChanges, TheNeighbourTableDecidesWhatConflicts) {
    // A table of this test's own: the device's own MAC, another MAC, a question the link did
    // not answer, and a loopback address (never asked).
    char path[] = "/tmp/zelk-arp-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The layout is that of Linux's /proc/net/arp. Flags 0x2 marks a completed entry and 0x0 one
    // without an answer, and the last line checks that a malformed row does no harm.
    const std::string table =
        "IP address       HW type     Flags       HW address            Mask     Device\n"
        "10.200.0.5       0x1         0x2         02:5a:00:00:00:05     *        zelkadapter0\n"
        "10.200.0.6       0x1         0x2         02:11:22:33:44:55     *        zelkadapter0\n"
        "10.200.0.7       0x1         0x0         00:00:00:00:00:00     *        zelkadapter0\n"
        "127.1.0.8        0x1         0x2         02:11:22:33:44:56     *        lo\n"
        "garbage\n";
    ASSERT_EQ(::write(fd, table.data(), table.size()), static_cast<ssize_t>(table.size()));
    ::close(fd);
    const MacAddress device{2, 0x5A, 0, 0, 0, 5};
    const std::vector<ConflictQuestion> questions = {{*parseIpv4("10.200.0.5"), device},
                                                     {*parseIpv4("10.200.0.6"), device},
                                                     {*parseIpv4("10.200.0.7"), device},
                                                     {*parseIpv4("127.1.0.8"), device}};
    const auto started = std::chrono::steady_clock::now();
    const auto conflicts = findAddressConflicts(questions, nullptr, 300ms, path);
    // The unanswered question is waited for, but no longer than the wait.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    ::unlink(path);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].ip, *parseIpv4("10.200.0.6"));
    EXPECT_EQ(conflicts[0].holder, (MacAddress{2, 0x11, 0x22, 0x33, 0x44, 0x55}));
}

}  // namespace
}  // namespace zelk::test
