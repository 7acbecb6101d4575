// zelkctl's exit codes, the same for every command (listed in --help and zelkctl(1)).
#pragma once

namespace zelk::cli {

enum ExitCode : int {
    ExitSuccess = 0,
    ExitDeviceFailure = 1,  // a device refused, did not answer or is unreachable
    ExitUsage = 2,          // the command line or an input file is wrong; nothing was sent
    ExitNetworkSetUp = 3,   // the socket, its binding or the adapter could not be set up
};

}  // namespace zelk::cli
