/*
 * Fills the About box's text members from the product constants and the resource strings when the
 * dialog starts, then copies them into the controls through the data exchange.
 */
#include "ui/about_dlg.h"

#include "ui/product_info.h"

namespace zelk {

CAboutDlg::CAboutDlg() : CDialog(IDD, nullptr) {}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SUMMARY, m_summaryText);
    DDX_Text(pDX, IDC_COPYRIGHT, m_copyrightText);
    DDX_Text(pDX, IDC_VERSION, m_versionText);
    DDX_Text(pDX, IDC_PRODUCT_NAME, m_productName);
}

bool CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CString caption;
    caption.Format(loadString(IDS_ABOUT_CAPTION), kProductTitle);
    SetWindowText(caption);
    m_summaryText.Format(loadString(IDS_ABOUT_SUMMARY), kProductTitle);
    m_productName = kProductTitle;
    m_copyrightText = kCopyrightNotice;
    m_versionText.Format(loadString(IDS_VERSION), kProductVersion);
    // Has to follow the assignments: false copies from the members to the controls, through
    // DoDataExchange.
    UpdateData(false);
    return true;
}

}  // namespace zelk
