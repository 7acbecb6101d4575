// Opening a URL in the desktop's browser, the stand-in for the "open" verb of the shell:
// through QDesktopServices (the desktop's URL opener), never through a shell. UI thread.
#pragma once

#include "platform/win_types.h"

namespace zelk {

// Above 32 when the browser was launched; 32 or less on failure (2: not a valid URL,
// 31: nothing could open it).
INT_PTR ShellExecuteOpen(CWnd* owner, const char* url);

}  // namespace zelk
