#include "ui/password_dlg.h"

#include "ui/res/resource_ids.h"

namespace zelk {

CPasswordDlg::CPasswordDlg(CWnd* parent) : CDialog(IDD_PASSWORD, parent) {}

CPasswordDlg::~CPasswordDlg() {
    m_password.Empty();
    if (m_waiting) EndWaitCursor();
}

void CPasswordDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PASSWORD, m_passwordEdit);
    DDX_Control(pDX, IDOK, m_okButton);
    DDX_Control(pDX, IDCANCEL, m_cancelButton);
    DDX_Text(pDX, IDC_PASSWORD, m_password);
}

void CPasswordDlg::OnOK() {
    // From the press of OK through the retry the caller makes with the password.
    if (!m_waiting) {
        BeginWaitCursor();
        m_waiting = true;
    }
    CDialog::OnOK();
}

}  // namespace zelk
