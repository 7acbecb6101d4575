// The About box (template 100): product title, version, copyright and what the program is
// for. Run modally by the main window's Help... button; it has no effect. UI thread only.
#pragma once

#include "platform/framework.h"
#include "ui/res/resource_ids.h"

namespace zelk {

class CAboutDlg : public CDialog {
  public:
    enum { IDD = IDD_ABOUTBOX };
    // Always without a parent: the framework gives it the main window as owner.
    CAboutDlg();

    CString m_summaryText;
    CString m_copyrightText;
    CString m_versionText;
    CString m_productName;

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
};

}  // namespace zelk
