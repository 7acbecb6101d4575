// The main window: the discovered devices as rows of a list view, with Configure...,
// Set IP Address..., Refresh and Help....
//
// Threads: UI thread only. The discovery worker reaches the window only through the posted
// UpdateDiscovery and FinishedDiscovery messages (and noteUpdatePosted, from any thread).
//
// Rows never lead to a freed record: each device row's item data points at the window's
// own copy of the record (m_rowRecords), made under g_deviceLock when the rows are
// rebuilt and dropped only after the rows that point at it are gone. The list's records
// may be replaced or freed at any time in between; the rows are unaffected.
//
// g_selectedDevice is the copy of the selected row's device made by the last lookup. Every
// row change looks it up again, also while a dialog runs (posted rebuilds are handled in a
// dialog's loop too), so a dialog or action that works on one device takes its own copy
// of the record when it starts and never reads g_selectedDevice after that.
#pragma once

#include <memory>
#include <vector>

#include "platform/framework.h"
#include "protocol/device_record.h"
#include "ui/discovery_posts.h"
#include "ui/product_info.h"
#include "ui/res/resource_ids.h"

namespace zelk {

// The record of the selected device, copied at the last lookup, or null. Only
// FindSelectedDevice replaces it; the Set IP Address dialog writes typed addresses into it.
extern std::unique_ptr<DeviceRecord> g_selectedDevice;

class CMainDlg : public CDialog {
  public:
    enum { IDD = IDD_MAIN };
    explicit CMainDlg(CWnd* parent = nullptr);
    ~CMainDlg() override;

    void ShowSearchingRow();
    void RebuildDeviceRows();
    void FindSelectedDevice();
    // The Configure action (double click, Enter on the list, Configure...).
    void ConfigureSelectedDevice();

    // Any thread: the discovery bridge counts each UpdateDiscovery it posts, so that a
    // handler knows whether a later one is already on its way.
    void noteUpdatePosted() { m_updatePosts.notePosted(); }
    void withdrawUpdatePost() { m_updatePosts.withdraw(); }

    int sortColumn() const { return m_sortColumn; }
    // Rebuilds actually made, for the benchmark and the tests of the coalescing.
    long rebuildCount() const { return m_rebuildCount; }

    CButton m_setIpButton;
    CButton m_configureButton;
    CListCtrl m_listCtrl;

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    LRESULT OnUpdateDiscovery(WPARAM, LPARAM);
    LRESULT OnFinishedDiscovery(WPARAM, LPARAM);
    void OnSetIpAddress();
    void OnDestroy();
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnListDblClick(NMHDR* pNMHDR, LRESULT* pResult);
    void OnRefresh();
    void OnListReturn(NMHDR* pNMHDR, LRESULT* pResult);
    void OnConfigure();
    void OnListSetFocus(NMHDR* pNMHDR = nullptr, LRESULT* pResult = nullptr);
    void OnHelpButton();
    void OnListColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
    void OnListItemChanged(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()

  private:
    // Replaces every row by one placeholder row ("Searching...", "No devices found.").
    void ShowPlaceholderRow(const char* text, int image);
    void SortRows();
    // Closes the program: the worker is told to stop and the window goes.
    void CloseProgram();

    std::unique_ptr<CImageList> m_imageList;
    HICON m_hIcon;
    int m_sortColumn = 0;
    // The records the device rows point at; replaced only while there are no rows.
    std::vector<DeviceRecord> m_rowRecords;
    PostedUpdates m_updatePosts;
    long m_rebuildCount = 0;
    bool m_pictureTaken = false;
};

}  // namespace zelk
