// Runs one system program for the diagnosis (nft): found only in the fixed system folders,
// started with an argument vector (no shell, no PATH), with a clean environment, its output
// bounded and its run limited in time. A program that outlives its limit or the caller's
// Cancel is killed.
//
// Threads: any thread but the UI thread (it waits for the program).
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "net/cancel_flag.h"

namespace zelk::diagnosis {

// The program's absolute path in /usr/sbin, /sbin, /usr/bin or /bin; none when absent.
std::optional<std::filesystem::path> systemProgram(const std::string& name);

struct CommandLimits {
    std::chrono::milliseconds timeLimit{5000};
    std::size_t maxOutput = 16u << 20;  // bytes of standard output kept
};

struct CommandResult {
    enum class End { Exited, StartFailed, TimedOut, Cancelled, OutputTooLarge };
    End end = End::StartFailed;
    int exitCode = -1;   // the program's status when it exited; -1 when a signal ended it
    int startError = 0;  // errno when it could not be started
    std::string output;
    std::string errorOutput;  // its first kilobytes of standard error
};

// argv[0] is the program's absolute path.
CommandResult runSystemCommand(const std::vector<std::string>& argv,
                               const CommandLimits& limits = {},
                               const CancelFlag* cancel = nullptr);

}  // namespace zelk::diagnosis
