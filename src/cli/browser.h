// Opens a web address in the desktop's browser through xdg-open, started directly (never
// through a shell), so the address is one argument whatever it holds.
#pragma once

#include <string>

namespace zelk::cli {

// False with the reason in error when xdg-open cannot be started or reports a failure.
bool openInBrowser(const std::string& url, std::string& error);

}  // namespace zelk::cli
