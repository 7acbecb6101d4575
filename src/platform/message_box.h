// Message boxes: caption, text, the icon the style names (none without one) and the
// buttons of the style (MB_OK: one OK). The text is always shown as plain text, never as
// markup. Returns the button pressed (IDOK, ...). UI thread: other threads go through the
// UiBridge, which runs the box on the UI thread. Posted messages are still delivered while
// a box is open.
#pragma once

#include "platform/cstring.h"
#include "platform/win_types.h"

namespace zelk {

// owner null: a box of its own, not tied to any window.
int MessageBox(CWnd* owner, const char* text, const char* caption, UINT type = MB_OK);
// Owned by the main window, captioned with the application name.
int AfxMessageBox(const char* text, UINT type = MB_OK);
int AfxMessageBox(int stringId, UINT type = MB_OK);

}  // namespace zelk
