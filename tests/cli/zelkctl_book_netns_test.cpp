// zelkctl's device book (label, note, book, the label in list) and list --watch, against
// simulated devices over real sockets.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "book/book_file.h"
#include "cli/exit_codes.h"
#include "support/csv_reader.h"
#include "zelkctl_child.h"
#include "zelkctl_fixture.h"

namespace zelk::test {
namespace {

using namespace cli;

// Gives each test a start without a device book, so that entries from an earlier test cannot
// change the counts and indexes expected here.
class ZelkctlBook : public ZelkctlOverSockets {
  protected:
    void SetUp() override {
        ZelkctlOverSockets::SetUp();
        // Removes the whole folder, not just the book, so that damaged copies kept beside it go
        // too.
        std::filesystem::remove_all(std::filesystem::path(defaultBookPath()).parent_path());
    }
};

TEST_F(ZelkctlBook, LabelsAndNotesAreKeptByMacAndShownInEveryOutput) {
    ASSERT_TRUE(m_sim.startWithConfig(
        {{"devices", {device(1, "127.1.0.1", "Hall"), device(2, "127.1.0.2", "Workshop")}}}));
    // The address is given in lower case with dashes, but the answer and the book use upper case
    // with colons. Both spellings must reach the same entry, as the note below is set with the
    // other one.
    ZelkctlRun run = runZelkctl({"label", "02-5a-00-00-00-02", "Rack \x1B[31m 3"});
    ASSERT_EQ(run.code, ExitSuccess) << run.err;
    EXPECT_EQ(run.out, "02:5A:00:00:00:02: label Rack \\x1B[31m 3\n");
    ASSERT_EQ(runZelkctl({"note", "02:5A:00:00:00:02", "spare key\nin the drawer"}).code,
              ExitSuccess);

    // Each run is a program started afresh: what it knows, it read from the file.
    run = runZelkctl({"list", "--format", "json"});
    ASSERT_EQ(run.code, ExitSuccess) << run.err;
    const json listed = json::parse(run.out);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["label"], "");
    // JSON carries the real ESC and line break, so a program gets the text as it was entered; the
    // confirmation, CSV and table show escapes instead.
    EXPECT_EQ(listed[1]["label"], "Rack \x1B[31m 3");
    EXPECT_EQ(listed[1]["note"], "spare key\nin the drawer");

    run = runZelkctl({"list", "--format", "csv"});
    const auto rows = readCsvStrictly(run.out);
    ASSERT_TRUE(rows) << run.out;
    // The label follows ip, mac, name, product, mask and gateway, which puts it at index 6.
    EXPECT_EQ((*rows)[0][6], "label");
    EXPECT_EQ((*rows)[2][6], "Rack \\x1B[31m 3");  // the visible form

    run = runZelkctl({"list"}, "", true);
    EXPECT_NE(run.out.find("Label"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Rack \\x1B[31m 3"), std::string::npos) << run.out;

    // The book has both devices, seen by the lists, and the label's device has its note.
    run = runZelkctl({"book", "--format", "json"});
    ASSERT_EQ(run.code, ExitSuccess) << run.err;
    const json book = json::parse(run.out);
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[0]["mac"], macOf(1));
    EXPECT_EQ(book[0]["ip"], "127.1.0.1");
    EXPECT_EQ(book[0]["name"], "Hall");
    EXPECT_FALSE(book[0]["first_seen"].get<std::string>().empty());
    EXPECT_EQ(book[1]["note"], "spare key\nin the drawer");
    run = runZelkctl({"book"}, "", true);
    EXPECT_NE(run.out.find("spare key\\nin the drawer"), std::string::npos) << run.out;

    // An empty text removes the label; the device stays in the book.
    run = runZelkctl({"label", macOf(2), ""});
    EXPECT_EQ(run.out, macOf(2) + ": label removed\n");
    // Index 1 still being there shows that only the text went, not the entry.
    EXPECT_EQ(json::parse(runZelkctl({"book", "--format", "json"}).out)[1]["label"], "");
}

TEST_F(ZelkctlBook, ADamagedBookIsKeptAsideAndTheListStillWorks) {
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", {device(1, "127.1.0.1", "Hall")}}}));
    const std::filesystem::path path = defaultBookPath();
    std::filesystem::create_directories(path.parent_path());
    // The JSON breaks off after a key, so it cannot be parsed. The stream is a temporary, closed
    // at the end of this statement, so the bytes are in the file before zelkctl starts.
    std::ofstream(path) << "{\"format\": 1, \"devices\": [{\"mac\": ";
    const ZelkctlRun run = runZelkctl({"list", "--format", "json"});
    // A damaged book is no reason to fail: the devices are listed as usual and the trouble is told
    // on the error stream only.
    EXPECT_EQ(run.code, ExitSuccess);
    EXPECT_EQ(json::parse(run.out).size(), 1u);
    EXPECT_NE(run.err.find("is damaged"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("is damaged"), run.err.rfind("is damaged")) << run.err;  // once
    // Only the start of the copy's name is checked; what follows ".damaged-" is left open.
    EXPECT_NE(run.err.find("it was kept as " + path.string() + ".damaged-"), std::string::npos)
        << run.err;
    // The new book holds the device found.
    EXPECT_EQ(json::parse(runZelkctl({"book", "--format", "json"}).out).size(), 1u);

    // Wrong usage in four forms: a malformed address, a missing text, an interval without a watch,
    // and a watch in CSV.
    EXPECT_EQ(runZelkctl({"label", "not-a-mac", "x"}).code, ExitUsage);
    EXPECT_EQ(runZelkctl({"label", macOf(1)}).code, ExitUsage);
    EXPECT_EQ(runZelkctl({"list", "--interval", "5"}).code, ExitUsage);  // only with --watch
    EXPECT_EQ(runZelkctl({"list", "--watch", "--format", "csv"}).code, ExitUsage);
}

TEST_F(ZelkctlBook, TheListReachesItsReaderBeforeTheBookIsRecorded) {
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", {device(1, "127.1.0.1", "Hall")}}}));
    const std::filesystem::path path = defaultBookPath();
    std::filesystem::create_directories(path.parent_path());
    // Another program holds the book's lock: the recording waits for it, the list must not.
    const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // The lock is on the book's folder, not on the file, which does not exist yet. An flock
    // belongs to the open file description, so it also holds off the list, though that runs in
    // this same process.
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    int ends[2];
    // The write end stands for the program's output descriptor; the read end shows when that
    // output has been closed.
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    std::istringstream in;
    std::ostringstream out, err;
    cli::CliStreams io{in, out, err, false, false, false, -1, ends[1]};
    int code = -1;
    // Runs in its own thread because the recording blocks until this thread releases the lock.
    std::thread list([&] { code = cli::runZelkctl({"zelkctl", "list", "--format", "json"}, io); });
    pollfd wait{ends[0], POLLIN, 0};
    char byte = 0;
    // A read of 0 bytes means end of file, which a pipe reports only once no write end is open.
    // The limit of 20 s turns a list that waits for the lock into a failure instead of a hang.
    const bool ended = ::poll(&wait, 1, 20000) == 1 && ::read(ends[0], &byte, 1) == 0;
    // Must be looked at before the lock is released; afterwards the book may appear at any moment.
    const bool bookWritten = std::filesystem::exists(path);
    ::flock(folder, LOCK_UN);
    ::close(folder);
    // The thread writes code, out and err, so they may be read only after the join.
    list.join();
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_TRUE(ended) << "the output's descriptor was still open while the book waited";
    EXPECT_FALSE(bookWritten);
    ASSERT_EQ(code, ExitSuccess) << err.str();
    EXPECT_EQ(json::parse(out.str()).size(), 1u);
    // Once the lock was free the recording went through, so it had been delayed and not dropped.
    EXPECT_EQ(json::parse(runZelkctl({"book", "--format", "json"}).out).size(), 1u);
}

// zelkctl list --watch as a user runs it: the real program, its lines read from a pipe as
// they come, stopped with SIGINT.
class WatchProcess {
  public:
    // The pipe is made while m_child is being initialised, since the child needs its write end at
    // the start.
    explicit WatchProcess(const std::vector<std::string>& args)
        : m_child(args, {.out = pipeEnd()}) {
        // Without closing this copy the pipe would never report end of file, and nextEvent would
        // block forever after the child ended.
        close(m_writeEnd);
        m_out = fdopen(m_readEnd, "r");
    }
    // The stream owns the read end, so fclose closes the descriptor as well.
    ~WatchProcess() {
        if (m_out) fclose(m_out);
    }
    // The next line, parsed; null when the program ended.
    json nextEvent() {
        // getline allocates the buffer, even when it then reads nothing, so it is copied into a
        // string and freed on each path.
        char* line = nullptr;
        std::size_t size = 0;
        const ssize_t got = m_out ? getline(&line, &size, m_out) : -1;
        const std::string text = got > 0 ? std::string(line, static_cast<std::size_t>(got)) : "";
        free(line);
        // A null value can still be indexed, so a program that ended early shows up as failed
        // expectations rather than a parse error.
        return text.empty() ? json() : json::parse(text);
    }
    // Gives the exit code, or -1 when the program outlasts 30 s or is killed by the signal. A 0
    // therefore means that SIGINT was handled and led to an orderly end.
    int interruptAndWait() {
        m_child.signal(SIGINT);
        int status = 0;
        if (!m_child.endsWithin(30s, status)) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    int pipeEnd() {
        int fds[2] = {-1, -1};
        if (pipe2(fds, O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe";
        m_readEnd = fds[0];
        m_writeEnd = fds[1];
        return m_writeEnd;
    }

    // These two must stay declared before m_child: members are initialised in this order, and
    // pipeEnd fills them during m_child's initialisation. Declared later, they would be set back
    // to -1.
    int m_readEnd = -1, m_writeEnd = -1;
    ZelkctlChild m_child;
    FILE* m_out = nullptr;
};

TEST_F(ZelkctlBook, WatchPrintsAddedChangedAndGoneUntilInterrupted) {
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", {device(1, "127.1.0.1", "Hall")}}}));
    ASSERT_EQ(runZelkctl({"label", macOf(1), "Front door"}).code, ExitSuccess);
    // Each step below waits for its event before the next change is made, so the order of events
    // is fixed.
    WatchProcess watch({"list", "--watch", "--interval", "1"});
    json event = watch.nextEvent();
    EXPECT_EQ(event["event"], "added");
    EXPECT_EQ(event["mac"], macOf(1));
    EXPECT_EQ(event["label"], "Front door");

    // A device plugged in.
    SimulatorProcess second;
    ASSERT_TRUE(second.startWithConfig({{"devices", {device(2, "127.1.0.2", "Workshop")}}}));
    event = watch.nextEvent();
    EXPECT_EQ(event["event"], "added");
    EXPECT_EQ(event["mac"], macOf(2));

    // Given a new address by another program.
    ASSERT_EQ(runZelkctl({"set-ip", macOf(1), "127.1.0.77", "--no-check"}).code, ExitSuccess);
    event = watch.nextEvent();
    EXPECT_EQ(event["event"], "changed");
    // A change carries the new values at the top and the earlier ones under "old".
    EXPECT_EQ(event["ip"], "127.1.0.77");
    EXPECT_EQ(event["old"]["ip"], "127.1.0.1");
    EXPECT_EQ(event["old"]["name"], "Hall");
    EXPECT_EQ(event["label"], "Front door");

    // And unplugged again.
    second.stop();
    event = watch.nextEvent();
    EXPECT_EQ(event["event"], "gone");
    EXPECT_EQ(event["mac"], macOf(2));
    // The device no longer answers, so its address here is the last one known.
    EXPECT_EQ(event["ip"], "127.1.0.2");

    EXPECT_EQ(watch.interruptAndWait(), 0);
}

}  // namespace
}  // namespace zelk::test
