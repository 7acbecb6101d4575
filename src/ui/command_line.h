// The program's command line: --help and --version, and Qt's own options (-platform,
// -style, ...); nothing else. It is read before the window's application object exists, so
// help, the version and every error are answered without a display.
#pragma once

class QCoreApplication;

namespace zelk {

// Prints help or the version and exits with 0 when asked; prints the error and exits with 1
// for anything it does not know (Qt's own options are let through to the window's
// application object). Returns when the program is to run. Call it on a core application.
void processCommandLine(const QCoreApplication& application);

}  // namespace zelk
