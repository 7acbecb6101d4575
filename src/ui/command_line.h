// The program's command line: --help, --version, --dark, and Qt's own options (-platform,
// -style, ...); nothing else. It is read before the window's application object exists, so
// help, the version and every error are answered without a display.
#pragma once

class QCoreApplication;

namespace zelk {

struct ProgramOptions {
    bool dark = false;  // --dark: the windows in dark colours (ui/dark_palette.h)
};

// Prints help or the version and exits with 0 when asked; prints the error and exits with 1
// for anything it does not know (Qt's own options are let through to the window's
// application object). Returns the options when the program is to run. Call it on a core
// application.
ProgramOptions processCommandLine(const QCoreApplication& application);

}  // namespace zelk
