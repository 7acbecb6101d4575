#include "ui/setup_app.h"

#include <sys/socket.h>
#include <unistd.h>

#include "net/discovery_worker.h"
#include "net/ui_bridge.h"
#include "ui/discovery_bridge.h"
#include "ui/main_dlg.h"
#include "ui/product_info.h"

namespace zelk {

CMainDlg* g_mainDialog = nullptr;

namespace {

bool probeSocketLayer() {
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    ::close(probe);
    return true;
}

SocketLayerCheck g_socketLayerCheck = &probeSocketLayer;

}  // namespace

bool socketLayerAvailable() {
    return g_socketLayerCheck();
}

void setSocketLayerCheck(SocketLayerCheck check) {
    g_socketLayerCheck = check ? check : &probeSocketLayer;
}

DiscoveryBridge& discoveryBridge() {
    // Never destroyed: a worker may still post through it while the process ends.
    static auto* bridge = new DiscoveryBridge;
    return *bridge;
}

bool CSetupApp::InitInstance() {
    if (!socketLayerAvailable()) {
        AfxMessageBox(IDS_SOCKETS_INIT_FAILED, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // OLE control hosting and the 3-D control look have nothing to do on this platform.
    SetRegistryKey(kRegistryKey);

    g_mainDialog = new CMainDlg(nullptr);  // lives until the process ends
    discoveryBridge().setMainDialog(g_mainDialog);
    setUiBridge(&discoveryBridge());
    if (!g_mainDialog->Create(IDD_MAIN, nullptr)) AfxEndProcess(-1);
    m_pMainWnd = g_mainDialog;

    startDiscoveryWorker();
    return true;
}

int CSetupApp::ExitInstance() {
    return CWinApp::ExitInstance();
}

}  // namespace zelk
