// The program's command line: --help and --version, and Qt's own options (-platform,
// -style, ...); nothing else. Help and version are answered without a window or a socket.
#pragma once

class QCoreApplication;

namespace zelk {

// True when the arguments ask only for help or the version: main then answers them with
// a core application object, which needs no display.
bool asksForHelpOrVersion(int argc, char** argv);
// Prints help or the version and exits with 0 when asked; prints the error and exits
// with 1 for anything it does not know. Returns when the program is to run.
void processCommandLine(const QCoreApplication& application);

}  // namespace zelk
