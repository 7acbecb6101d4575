// The diagnosis's runs of system programs: bounded in time and output, no shell.
#include "diagnosis/system_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace zelk::diagnosis {
namespace {

using namespace std::chrono_literals;
using End = CommandResult::End;

// A program that is not found gives a path that cannot start, so the test fails on its
// expectations instead of reading an empty optional.
std::string program(const char* name) {
    const auto path = systemProgram(name);
    return path ? path->string() : std::string("/nonexistent/") + name;
}

TEST(SystemCommand, FindsProgramsOnlyInTheSystemFolders) {
    ASSERT_TRUE(systemProgram("sh"));
    EXPECT_TRUE(systemProgram("sh")->is_absolute());
    EXPECT_FALSE(systemProgram("zelk-no-such-program"));
}

TEST(SystemCommand, ArgumentsReachTheProgramAsTheyAre) {
    // A shell would expand these; an argument vector passes them on.
    const CommandResult run = runSystemCommand({program("echo"), "$HOME", "a;b", "*"});
    EXPECT_EQ(run.end, End::Exited);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "$HOME a;b *\n");
}

TEST(SystemCommand, ExitCodeAndErrorOutputAreKept) {
    const CommandResult run = runSystemCommand({program("ls"), "/zelk-no-such-file"});
    EXPECT_EQ(run.end, End::Exited);
    EXPECT_NE(run.exitCode, 0);
    // Just the file's name is looked for, as the wording around it differs between systems and
    // languages.
    EXPECT_NE(run.errorOutput.find("zelk-no-such-file"), std::string::npos);
}

TEST(SystemCommand, AProgramThatCannotStartIsSaidSo) {
    const CommandResult run = runSystemCommand({"/nonexistent/zelk-program"});
    EXPECT_EQ(run.end, End::StartFailed);
    EXPECT_NE(run.startError, 0);
}

TEST(SystemCommand, TimeLimitOutputBoundAndCancelEndTheProgram) {
    const auto started = std::chrono::steady_clock::now();
    const CommandResult slow = runSystemCommand({program("sleep"), "30"}, {200ms, 1024});
    EXPECT_EQ(slow.end, End::TimedOut);

    // yes writes without end, so the bound has to stop it. The output is kept up to exactly 100000
    // bytes, with nothing beyond the limit.
    const CommandResult flood = runSystemCommand({program("yes")}, {10s, 100000});
    EXPECT_EQ(flood.end, End::OutputTooLarge);
    EXPECT_EQ(flood.output.size(), 100000u);

    CancelFlag cancel;
    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        cancel.cancel();
    });
    const CommandResult cancelled =
        runSystemCommand({program("sleep"), "30"}, {10s, 1024}, &cancel);
    canceller.join();
    EXPECT_EQ(cancelled.end, End::Cancelled);
    // Both sleeps ask for 30 seconds, so finishing the three runs in under 10 shows that the
    // programs were ended and not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(SystemCommand, AProgramThatClosesItsOutputButRunsOnIsTimedOut) {
    // exec closes both outputs, so the reading side sees the end of them while sh still runs; the
    // wait for its exit has to keep to the 300 ms as well.
    const CommandResult run =
        runSystemCommand({program("sh"), "-c", "exec >&- 2>&-; sleep 30"}, {300ms, 1024});
    EXPECT_EQ(run.end, End::TimedOut);
}

}  // namespace
}  // namespace zelk::diagnosis
