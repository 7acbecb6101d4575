// The main window's side of the two actions that open the Set IP Address dialog: until the
// dialog and the Configure action (configure_action.cpp) are part of the build, the
// buttons select and look up the device and stop there.
#include "ui/main_dlg.h"

namespace zelk {

void CMainDlg::OnSetIpAddress() {
    OnListSetFocus();
    FindSelectedDevice();
    if (!g_selectedDevice) return;
    // The Set IP Address dialog goes here, with this window as parent.
}

void CMainDlg::ConfigureSelectedDevice() {
    FindSelectedDevice();
    if (!g_selectedDevice) return;
    // The Configure action goes here: the Set IP Address dialog for a device without an
    // address, the probe of its web port and the browser.
}

}  // namespace zelk
