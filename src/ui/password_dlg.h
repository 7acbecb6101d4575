// The Enter Password dialog (template 144): asked for once when a device refuses the
// default password. UI thread only; it lives only inside CSetAddressDlg::ApplySettings.
//
// The typed text is passed on exactly as typed (an empty text is an empty password; one
// longer than 255 bytes is cut to 255 by the request writers). It is never logged, stored
// or shown: the edit masks it, and the object forgets it when it is destroyed.
#pragma once

#include "platform/framework.h"

namespace zelk {

class CPasswordDlg : public CDialog {
  public:
    explicit CPasswordDlg(CWnd* parent = nullptr);
    // Ends the wait cursor that OK began: it covers the retry made with the typed password,
    // which runs before the dialog object goes.
    ~CPasswordDlg() override;

    CEdit m_passwordEdit;
    CButton m_okButton;
    CButton m_cancelButton;
    CString m_password;

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

  private:
    bool m_waiting = false;
};

}  // namespace zelk
