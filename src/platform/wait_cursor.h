// The wait cursor: the application's override cursor. Begin and End nest; the normal
// cursor comes back when every Begin has had its End. UI thread only.
#pragma once

namespace zelk {

void BeginWaitCursor();
void EndWaitCursor();
// Shows the wait cursor again while any Begin is open (after a box changed the cursor).
void RestoreWaitCursor();
// How many Begins are open.
int waitCursorDepth();

}  // namespace zelk
