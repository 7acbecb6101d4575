// The change journal's file: its place, rights, lines, and what a full disk leaves.
#include "journal/change_journal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

namespace zelk {
namespace {

class ChangeJournalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/zelk-journal-XXXXXX";
        // mkdtemp writes the final name over the X's, so the template has to be a writable array.
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        // Neither folder below m_dir exists yet; the first append has to create them.
        m_path = m_dir + "/state/zelk-node-setup/changes.jsonl";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    static ChangeEntry entry(std::uint8_t last, std::string result) {
        ChangeEntry e;
        e.time = journalTimeNow();
        e.mac = {2, 0x5A, 0, 0, 0, last};
        e.name = "Hall";
        e.before = {0x0100017F, 0x000000FF, 0x0100007F};
        e.after = {0x0A00017F, 0x0000FFFF, 0x0100007F};
        e.result = std::move(result);
        e.via = "test";
        return e;
    }

    std::string m_dir, m_path;
};

TEST_F(ChangeJournalTest, ThePathFollowsXdgStateHome) {
    const char* saved = std::getenv("XDG_STATE_HOME");
    // A later setenv may invalidate what getenv returned, so the text is copied now; afterwards
    // the pointer only tells whether the variable was set.
    const std::string keep = saved ? saved : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/root";
    setenv("XDG_STATE_HOME", "/srv/state", 1);
    EXPECT_EQ(changeJournalPath(), "/srv/state/zelk-node-setup/changes.jsonl");
    setenv("XDG_STATE_HOME", "relative/not/allowed", 1);  // the XDG rule: ignored
    setenv("HOME", "/home/ann", 1);
    EXPECT_EQ(changeJournalPath(), "/home/ann/.local/state/zelk-node-setup/changes.jsonl");
    setenv("HOME", home.c_str(), 1);
    if (saved) {
        setenv("XDG_STATE_HOME", keep.c_str(), 1);
    } else {
        // Unset and empty are different states, so a variable that was not there is removed again.
        unsetenv("XDG_STATE_HOME");
    }
    EXPECT_TRUE(std::regex_match(journalTimeNow(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")));
}

TEST_F(ChangeJournalTest, EntriesAreAppendedPrivatelyAndReadBackInOrder) {
    std::string error;
    ChangeEntry odd = entry(1, "unverified");
    // A quote and a line break in the name: written unescaped, they would spoil a format that
    // keeps one entry to a line.
    odd.name = std::string(
        "Gr\xC3\xB6\xC3\x9F"
        "e \"q\"\n");
    odd.seen = "127.1.0.1";
    ASSERT_TRUE(appendChange(odd, error, m_path)) << error;
    ASSERT_TRUE(appendChange(entry(2, "verified"), error, m_path)) << error;
    ASSERT_TRUE(appendChange(entry(1, "refused"), error, m_path)) << error;

    struct stat status {};
    ASSERT_EQ(::stat(m_path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((m_dir + "/state/zelk-node-setup").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    const JournalContents read = readChangeJournal(m_path);
    EXPECT_TRUE(read.problems.empty());
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_EQ(read.entries[0].name, odd.name);
    EXPECT_EQ(read.entries[0].seen, "127.1.0.1");
    EXPECT_EQ(read.entries[0].before, odd.before);
    EXPECT_EQ(read.entries[0].after, odd.after);
    EXPECT_EQ(read.entries[2].result, "refused");

    // Undo starts from the newest change the device accepted, not from a refusal.
    const auto last = lastAcceptedChange(read.entries, odd.mac);
    // This device has two entries, "unverified" and then the newer "refused"; the "verified" one
    // between them belongs to another MAC.
    ASSERT_TRUE(last);
    EXPECT_EQ(last->result, "unverified");
    EXPECT_FALSE(lastAcceptedChange(read.entries, MacAddress{2, 0x5A, 0, 0, 0, 9}));

    // A name that is not UTF-8 keeps the line.
    ChangeEntry broken = entry(3, "verified");
    broken.name = "bad\xFF";
    EXPECT_TRUE(appendChange(broken, error, m_path)) << error;
    EXPECT_EQ(readChangeJournal(m_path).entries.size(), 4u);
    EXPECT_TRUE(readChangeJournal(m_dir + "/missing.jsonl").entries.empty());
}

TEST_F(ChangeJournalTest, AFullDiskKeepsTheLinesBeforeAndTheNextAppendStartsANewLine) {
    std::string error;
    ASSERT_TRUE(appendChange(entry(1, "verified"), error, m_path)) << error;
    const auto size = std::filesystem::file_size(m_path);

    // In a child: the file size limit stands in for a full disk.
    const pid_t child = fork();
    if (child == 0) {
        // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write fail with an error that appendChange can report.
        signal(SIGXFSZ, SIG_IGN);
        // Ten more bytes are fewer than an entry needs, so the line is cut off partway.
        const rlimit limit{size + 10, size + 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string childError;
        const bool written = appendChange(entry(2, "verified"), childError, m_path);
        // A failed assertion in the child would be recorded only in its own memory, so the result
        // travels as the exit status. _exit also skips the exit handlers and stream flushing
        // inherited from the parent.
        _exit(!written && childError.find("cannot write to the change journal") == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    JournalContents read = readChangeJournal(m_path);
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.problems.size(), 1u);  // the cut-off line

    // The file now ends in a fragment without a line break. Written straight behind it, this entry
    // would become part of the unreadable line, and only one entry would be found below.
    ASSERT_TRUE(appendChange(entry(3, "verified"), error, m_path)) << error;
    read = readChangeJournal(m_path);
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[1].mac, (MacAddress{2, 0x5A, 0, 0, 0, 3}));
}

}  // namespace
}  // namespace zelk
