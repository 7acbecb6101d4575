/*
 * Shows the devices found by the discovery worker in a list and lets the user configure the
 * selected one. The worker's messages lead to RebuildDeviceRows(), which copies the shared
 * g_deviceList under g_deviceLock into m_rowRecords and points each row at its copy. A change of
 * selection looks the device up again by its MAC text and puts a copy in g_selectedDevice, which
 * also decides whether the buttons are enabled. While there are no devices to list, one
 * placeholder row stands in their place.
 */
#include "ui/main_dlg.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "net/discovery_pass.h"
#include "net/discovery_worker.h"
#include "registry/device_list.h"
#include "registry/device_ordering.h"
#include "ui/about_dlg.h"
#include "ui/window_picture.h"

namespace zelk {

// A copy of the selected device, or null when none was found. Being a copy, it outlasts changes to
// g_deviceList.
std::unique_ptr<DeviceRecord> g_selectedDevice;

namespace {

// The values are positions in the image list, so they must follow the order in which
// OnInitDialog() adds the icons.
enum RowImage : int { ImageDevice = 0, ImageNoAddress = 1, ImageSearching = 2, ImageNothing = 3 };

struct ColumnLayout {
    const char* heading;
    int width;  // pixels
};
// The position here is the column number used when the row texts are set and when compareRows()
// sorts; reordering needs both changed.
constexpr ColumnLayout kColumns[] = {
    {"IP Address", 150},
    {"MAC Address", 130},
    {"Name", 150},
    {"Product", 201},
};

constexpr char kSearchingText[] = "Searching...";
constexpr char kNothingFoundText[] = "No devices found.";
constexpr auto kRefreshPause = std::chrono::milliseconds(200);
constexpr int kMacTextBuffer = 100;

// Takes the item data that RebuildDeviceRows() stored, pointers into m_rowRecords, so those
// records must stay in place as long as their rows exist.
int compareRows(LPARAM a, LPARAM b, LPARAM column) {
    return compareDevices(reinterpret_cast<const DeviceRecord*>(a),
                          reinterpret_cast<const DeviceRecord*>(b), static_cast<int>(column));
}

void dottedAddress(std::uint32_t networkOrder, char (&text)[INET_ADDRSTRLEN]) {
    in_addr address{};
    address.s_addr = networkOrder;
    inet_ntop(AF_INET, &address, text, sizeof text);
}

}  // namespace

BEGIN_MESSAGE_MAP(CMainDlg, CDialog)
ON_REGISTERED_MESSAGE(UpdateDiscovery, &CMainDlg::OnUpdateDiscovery)
ON_REGISTERED_MESSAGE(FinishedDiscovery, &CMainDlg::OnFinishedDiscovery)
ON_BN_CLICKED(IDC_SET_IP, &CMainDlg::OnSetIpAddress)
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_NOTIFY(NM_DBLCLK, IDC_DEVICE_LIST, &CMainDlg::OnListDblClick)
ON_BN_CLICKED(IDC_REFRESH, &CMainDlg::OnRefresh)
ON_NOTIFY(NM_RETURN, IDC_DEVICE_LIST, &CMainDlg::OnListReturn)
ON_BN_CLICKED(IDC_CONFIGURE, &CMainDlg::OnConfigure)
ON_NOTIFY(NM_SETFOCUS, IDC_DEVICE_LIST, &CMainDlg::OnListSetFocus)
ON_BN_CLICKED(IDC_HELP_BUTTON, &CMainDlg::OnHelpButton)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_DEVICE_LIST, &CMainDlg::OnListColumnClick)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_DEVICE_LIST, &CMainDlg::OnListItemChanged)
END_MESSAGE_MAP()

CMainDlg::CMainDlg(CWnd* parent) : CDialog(IDD, parent), m_hIcon(loadIconResource(IDR_MAINFRAME)) {}

CMainDlg::~CMainDlg() = default;

// Ties the members to their controls, which must happen before the list or the buttons are used.
void CMainDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SET_IP, m_setIpButton);
    DDX_Control(pDX, IDC_CONFIGURE, m_configureButton);
    DDX_Control(pDX, IDC_DEVICE_LIST, m_listCtrl);
}

bool CMainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(kProductTitle);
    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);

    m_imageList = std::make_unique<CImageList>();
    m_imageList->Create(16, 16, ILC_MASK, 4, 4);
    for (int icon : {IDI_DEVICE, IDI_NO_ADDRESS, IDI_SEARCHING, IDI_NOTHING_FOUND})
        m_imageList->Add(loadIconResource(icon));
    m_listCtrl.SetImageList(m_imageList.get(), LVSIL_SMALL);

    int column = 0;
    for (const ColumnLayout& c : kColumns)
        m_listCtrl.InsertColumn(column++, c.heading, LVCFMT_LEFT, c.width);

    ShowSearchingRow();
    return true;
}

// The rows go before the records they point at. The new row gets no record of its own.
void CMainDlg::ShowPlaceholderRow(const char* text, int image) {
    m_listCtrl.SetRedraw(false);
    m_listCtrl.DeleteAllItems();
    m_rowRecords.clear();  // no row points at them any more
    m_listCtrl.InsertItem(0, text, image);
    m_listCtrl.SetRedraw(true);
}

void CMainDlg::ShowSearchingRow() {
    ShowPlaceholderRow(kSearchingText, ImageSearching);
}

LRESULT CMainDlg::OnUpdateDiscovery(WPARAM, LPARAM) {
    // First, so that a reply stored while the rows are rebuilt posts another update.
    updateDiscoveryHandled();
    if (m_updatePosts.takeIsLast()) RebuildDeviceRows();
    return 0;
}

LRESULT CMainDlg::OnFinishedDiscovery(WPARAM, LPARAM) {
    // Read without the lock: a count that was current at some moment will do.
    if (getDeviceCount() == 0) ShowPlaceholderRow(kNothingFoundText, ImageNothing);
    // Searches can finish more than once, so the flag lets only the first take the picture; the
    // program closes afterwards.
    if (const char* picture = requestedWindowPicture(); picture && !m_pictureTaken) {
        m_pictureTaken = true;
        saveWindowPictureSoon(*this, picture, [this] { CloseProgram(); });
    }
    return 0;
}

void CMainDlg::RebuildDeviceRows() {
    ++m_rebuildCount;
    // Read before the rows are deleted. It is a position, not a device, so after sorting the same
    // position may hold another device.
    const int selected = m_listCtrl.GetNextItem(-1, LVNI_SELECTED);
    m_listCtrl.SetRedraw(false);
    m_listCtrl.DeleteAllItems();
    m_rowRecords.clear();
    {
        // Held while the list is copied, so that the worker cannot change it midway.
        std::lock_guard lock(g_deviceLock);
        // Reserved up front, so the rows' pointers into it stay valid while it fills.
        m_rowRecords.reserve(g_deviceList.count());
        for (const auto& stored : g_deviceList) {
            const DeviceRecord& record = m_rowRecords.emplace_back(*stored);
            char ip[INET_ADDRSTRLEN];
            char mac[kMacTextSize];
            dottedAddress(record.ip, ip);
            // Each row goes in at the top, which reverses the list's order until SortRows() puts
            // it right.
            const int row =
                m_listCtrl.InsertItem(0, ip, record.ip == 0 ? ImageNoAddress : ImageDevice);
            m_listCtrl.SetItemText(row, 1, formatMac(record.mac, mac));
            m_listCtrl.SetItemText(row, 2, record.name);
            const char* model = modelName(record);
            m_listCtrl.SetItemText(row, 3, model ? model : "");
            m_listCtrl.SetItemData(row, reinterpret_cast<DWORD_PTR>(&record));
        }
        SortRows();
    }
    // With no earlier selection the first row is taken. If row 3 was selected and only 2 rows
    // remain, none is. This comes after the lock is released, because a selection change leads to
    // FindSelectedDevice(), which takes the lock itself.
    const int index = selected >= 0 ? selected : 0;
    if (index < m_listCtrl.GetItemCount())
        m_listCtrl.SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_listCtrl.SetRedraw(true);
}

void CMainDlg::SortRows() {
    m_listCtrl.SortItems(&compareRows, static_cast<DWORD_PTR>(m_sortColumn));
}

// Uses the MAC text in column 1 as the key and searches the shared list, not the row's own record,
// so a device no longer in that list gives null.
void CMainDlg::FindSelectedDevice() {
    const int selected = m_listCtrl.GetNextItem(-1, LVNI_SELECTED);
    if (selected < 0) {
        g_selectedDevice.reset();
        return;
    }
    char rowMac[kMacTextBuffer] = "";
    m_listCtrl.GetItemText(selected, 1, rowMac, sizeof rowMac);
    const std::size_t length = std::strlen(rowMac);

    std::lock_guard lock(g_deviceLock);
    for (const auto& stored : g_deviceList) {
        char mac[kMacTextSize];
        // A prefix match: a placeholder row's empty MAC text matches the first record.
        if (std::strncmp(formatMac(stored->mac, mac), rowMac, length) == 0) {
            g_selectedDevice = std::make_unique<DeviceRecord>(*stored);
            return;
        }
    }
    g_selectedDevice.reset();
}

void CMainDlg::OnListItemChanged(NMHDR*, LRESULT* pResult) {
    FindSelectedDevice();
    const bool found = g_selectedDevice != nullptr;
    m_configureButton.EnableWindow(found);
    m_setIpButton.EnableWindow(found);
    *pResult = 0;
}

// Selects the first row when none is selected. OnConfigure() calls it without arguments, hence the
// check for a null result pointer.
void CMainDlg::OnListSetFocus(NMHDR*, LRESULT* pResult) {
    if (m_listCtrl.GetNextItem(-1, LVNI_SELECTED) < 0)
        m_listCtrl.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if (pResult) *pResult = 0;
}

// The column is remembered, so later rebuilds sort by it too. No direction is kept: a second click
// on the same heading gives the same order.
void CMainDlg::OnListColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
    m_sortColumn = reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem;
    {
        std::lock_guard lock(g_deviceLock);
        SortRows();
    }
    *pResult = 0;
}

// The pause blocks the UI thread, so updates posted during those 200 ms are handled only after the
// list has been cleared.
void CMainDlg::OnRefresh() {
    BeginWaitCursor();
    ShowSearchingRow();
    std::this_thread::sleep_for(kRefreshPause);
    clearDeviceList();
    EndWaitCursor();
}

void CMainDlg::OnConfigure() {
    // Makes sure a row is selected first, since the selection change is what fills
    // g_selectedDevice.
    OnListSetFocus();
    ConfigureSelectedDevice();
}

void CMainDlg::OnListDblClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    ConfigureSelectedDevice();
}

void CMainDlg::OnListReturn(NMHDR*, LRESULT* pResult) {
    ConfigureSelectedDevice();
    *pResult = 0;
}

void CMainDlg::OnHelpButton() {
    CAboutDlg about;
    about.DoModal();
}

// The base class is not called: this window closes by being destroyed, not by ending a modal loop.
// OnCancel() does the same.
void CMainDlg::OnOK() {
    CloseProgram();
}

void CMainDlg::OnCancel() {
    CloseProgram();
}

// The worker is told to stop before the window its messages go to is destroyed.
void CMainDlg::CloseProgram() {
    // Not waited for: a pass under way runs on until the process ends.
    stopDiscoveryWorker();
    DestroyWindow();
}

void CMainDlg::OnDestroy() {
    // No help window to close on this platform.
    CDialog::OnDestroy();
}

void CMainDlg::OnPaint() {
    // A minimized window shows its window icon (m_hIcon, set in OnInitDialog) through the
    // desktop; there is nothing to draw here.
    CDialog::OnPaint();
}

HCURSOR CMainDlg::OnQueryDragIcon() {
    return m_hIcon;
}

}  // namespace zelk
