// The Choose Adapter for Discovery dialog (template 145): which local IPv4 address
// discovery uses, asked once when the host has more than one.
//
// Threads: the discovery worker asks for it through the UiBridge, which runs it modally on
// the UI thread while the worker waits; the main window takes no input meanwhile. Its
// effect is what it leaves in the chosen adapter and in the profile's General/LastAdapter
// (the host-order address, written as an int and read back as the same 32 bits).
#pragma once

#include "platform/framework.h"
#include "ui/res/resource_ids.h"

namespace zelk {

class CAdapterDlg : public CDialog {
  public:
    enum { IDD = IDD_CHOOSE_ADAPTER };
    explicit CAdapterDlg(CWnd* parent = nullptr);

    CListBox m_adapterList;

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnOK() override;

    DECLARE_MESSAGE_MAP()
};

// What the worker's request for the dialog runs: one modal run with no parent.
void runAdapterDialog();

}  // namespace zelk
