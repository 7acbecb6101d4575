// The application object: prepares the process, creates the main window as a modeless
// dialog, starts the discovery worker and hands over to the framework's message loop.
//
// Start-up order. The profile names ("General", "LastAdapter", net/local_adapters.h) are
// constants, fixed before any code runs. The application object (main.cpp), g_deviceList
// and g_deviceLock (registry), g_stopMutex and the registrations of "UpdateDiscovery" and
// "FinishedDiscovery" (net) are objects of different files, and C++ fixes no order among
// them; none of their constructors reads another, so any order the linker picks behaves
// the same, and all are made before main. Everything a running worker uses is made once and
// never destroyed: the process ends through AfxEndProcess, which runs no static destructor.
//
// Threads: UI thread. g_mainDialog is set before the window is created and before the
// worker starts, and is never cleared: the worker posts to it.
#pragma once

#include "platform/framework.h"

namespace zelk {

class CMainDlg;
class DiscoveryBridge;

extern CMainDlg* g_mainDialog;

// The resources (ui/res) are registered by main before the framework starts.
class CSetupApp : public CWinApp {
  public:
    CSetupApp() = default;

    bool InitInstance() override;
    int ExitInstance() override;
};

// The stand-in for the socket layer's start: whether this process can make an IPv4
// datagram socket (made and closed at once; nothing is sent). Tests replace the check.
using SocketLayerCheck = bool (*)();
bool socketLayerAvailable();
void setSocketLayerCheck(SocketLayerCheck check);

// The bridge the engine reaches the windows through, installed by InitInstance.
DiscoveryBridge& discoveryBridge();

}  // namespace zelk
