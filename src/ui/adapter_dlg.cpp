/*
 * Lists the host's IPv4 addresses, preselects the one last stored in the profile, and on OK or a
 * double click makes the selected address the chosen adapter and stores it. The host-order address
 * travels as the row's item data, so OnOK never parses the text.
 */
#include "ui/adapter_dlg.h"

#include <arpa/inet.h>

#include <cstdint>

#include "net/local_adapters.h"

namespace zelk {

BEGIN_MESSAGE_MAP(CAdapterDlg, CDialog)
ON_LBN_DBLCLK(IDC_ADAPTER_LIST, &CAdapterDlg::OnOK)
END_MESSAGE_MAP()

CAdapterDlg::CAdapterDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CAdapterDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ADAPTER_LIST, m_adapterList);
}

bool CAdapterDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const std::uint32_t stored = AfxGetApp()->GetProfileInt(kProfileSection, kLastAdapterEntry, 0);
    // Row 0 stays selected when the stored address is no longer among the host's.
    int selected = 0;
    for (int i = 0; i < getLocalAddressCount(); ++i) {
        const std::uint32_t value = getLocalAddress(i);  // host order
        in_addr address{};
        // inet_ntop expects network order, while the item data and the profile keep host order.
        address.s_addr = htonl(value);
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &address, text, sizeof text);
        const int row = m_adapterList.AddString(text);
        m_adapterList.SetItemData(row, value);
        // Unsorted, so row i holds address i; the last of equal addresses wins.
        if (value == stored) selected = i;
    }
    m_adapterList.SetCurSel(selected);
    m_adapterList.SetFocus();
    // False tells the framework that the focus is already set; true would let it move to the
    // default control.
    return false;
}

void CAdapterDlg::OnOK() {
    const int row = m_adapterList.GetCurSel();
    if (row != LB_ERR) {
        const auto value = static_cast<std::uint32_t>(m_adapterList.GetItemData(row));
        setChosenAdapter(value);
        // Above 2^31 the int is negative; the profile keeps its 32 bits, read back unsigned.
        AfxGetApp()->WriteProfileInt(kProfileSection, kLastAdapterEntry, static_cast<int>(value));
    }
    CDialog::OnOK();
}

void runAdapterDialog() {
    CAdapterDlg dialog(nullptr);
    dialog.DoModal();
}

}  // namespace zelk
