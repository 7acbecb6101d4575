// The Configure action and the Set IP Address... button: the two actions of the main window
// that work on one device through the Set IP Address dialog.
//
// Both take the device from g_selectedDevice once, at the start. Rows rebuilt while the
// dialog or a box is open may replace g_selectedDevice by another device's record or by
// none, so neither reads it again afterwards: the dialog keeps its own copy, and Configure
// goes on with the address of the device it started with (the one just assigned, after the
// dialog).
#include <arpa/inet.h>

#include <memory>

#include "ui/main_dlg.h"
#include "ui/res/resource_ids.h"
#include "ui/set_address_dlg.h"

namespace zelk {

namespace {

CString webAddressOf(std::uint32_t address) {
    char dotted[INET_ADDRSTRLEN] = "";
    in_addr in{};
    in.s_addr = address;
    inet_ntop(AF_INET, &in, dotted, sizeof dotted);
    CString url;
    url.Format("http://%s", dotted);
    return url;
}

}  // namespace

void CMainDlg::OnSetIpAddress() {
    OnListSetFocus();
    FindSelectedDevice();
    if (!g_selectedDevice) return;
    auto dialog = std::make_unique<CSetAddressDlg>(this);
    dialog->DoModal();
}

void CMainDlg::ConfigureSelectedDevice() {
    FindSelectedDevice();
    if (!g_selectedDevice) return;
    std::uint32_t address = g_selectedDevice->ip;

    if (address == 0) {
        auto dialog = std::make_unique<CSetAddressDlg>(this);
        const bool assigned = dialog->DoModal() == IDOK && dialog->m_succeeded;
        address = dialog->m_newAddress;
        dialog.reset();
        if (!assigned) return;
    }

    const CString url = webAddressOf(address);
    BeginWaitCursor();
    if (!deviceAnswers(address)) {
        showUiMessage(this, loadString(IDS_NOT_RESPONDING));
    } else if (ShellExecuteOpen(this, url) <= 32) {
        CString text;
        text.Format(loadString(IDS_NO_BROWSER), url.c_str());
        showUiMessage(this, text);
    }
    EndWaitCursor();
}

}  // namespace zelk
