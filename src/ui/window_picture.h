// A picture of a window, for the documentation's screenshot (scripts/screenshot): with
// ZELK_SCREENSHOT=path in the environment the main window saves a PNG of itself after its
// first FinishedDiscovery and then closes the program. UI thread only.
#pragma once

#include <functional>

#include "platform/wnd.h"

namespace zelk {

// The path asked for, or null when no picture is wanted.
const char* requestedWindowPicture();
// Saves a PNG of the window once it has painted, then runs done.
void saveWindowPictureSoon(CWnd& window, const char* path, std::function<void()> done);

}  // namespace zelk
