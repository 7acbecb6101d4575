// The engine's way to the windows in this program: the framework's Qt bridge, with the
// main window as the target of its posts and the Choose Adapter dialog as the dialog it
// runs, and with each UpdateDiscovery counted for the main window's coalescing
// (discovery_posts.h).
//
// Threads: as the UiBridge: postMessage from any thread; the dialog and boxes run on the
// UI thread while the worker waits.
#pragma once

#include <atomic>

#include "platform/qt_ui_bridge.h"

namespace zelk {

class CMainDlg;

class DiscoveryBridge : public QtUiBridge {
  public:
    DiscoveryBridge();
    // Set before the worker starts.
    void setMainDialog(CMainDlg* dialog);
    void postMessage(unsigned message) override;

  private:
    std::atomic<CMainDlg*> m_mainDialog{nullptr};
};

}  // namespace zelk
