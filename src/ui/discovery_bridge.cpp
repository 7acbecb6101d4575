#include "ui/discovery_bridge.h"

#include "net/discovery_pass.h"
#include "net/discovery_worker.h"
#include "ui/adapter_dlg.h"
#include "ui/main_dlg.h"

namespace zelk {

DiscoveryBridge::DiscoveryBridge() {
    setAdapterDialogRunner(&::zelk::runAdapterDialog);
}

void DiscoveryBridge::setMainDialog(CMainDlg* dialog) {
    m_mainDialog.store(dialog);
    setMainWindow(dialog);
}

void DiscoveryBridge::postMessage(unsigned message) {
    CMainDlg* dialog = m_mainDialog.load();
    const bool update = dialog && message == UpdateDiscovery;
    // Counted before it is queued, so its handler never finds the count short.
    if (update) dialog->noteUpdatePosted();
    if (!PostMessage(dialog, message, 0, 0) && message == UpdateDiscovery) {
        if (update) dialog->withdrawUpdatePost();
        updateDiscoveryHandled();  // no window took it: the next stored reply may post again
    }
}

}  // namespace zelk
