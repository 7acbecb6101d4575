// zelk-node-setup: finds Zelk devices on the local network, sets their addresses and opens
// their web pages.
#include "platform/win_app.h"
#include "ui/res/ui_resources.h"
#include "ui/setup_app.h"

// The one application object; AfxWinMain finds it.
static zelk::CSetupApp theApp;

int main(int argc, char** argv) {
    // Before the framework starts: every window is made from these tables.
    zelk::registerUiResources();
    zelk::AfxWinMain(argc, argv);
}
