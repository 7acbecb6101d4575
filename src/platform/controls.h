// The controls of a dialog, as handles bound by DDX_Control to the widgets the template
// made. UI thread only. A handle does not own its widget; the dialog does.
#pragma once

#include <memory>

#include "platform/cstring.h"
#include "platform/wnd.h"

class QIcon;

namespace zelk {

class ListViewWidget;
class IpAddressWidget;

class CButton : public CWnd {
  public:
    // Presses the button as a click does (BN_CLICKED to the dialog), when it is enabled.
    void Click();

  protected:
    bool AttachControl(QWidget* widget) override;
};

// Static text, group box or picture.
class CStatic : public CWnd {
  public:
    // Pictures: shows the icon instead.
    void SetIcon(HICON icon);

  protected:
    bool AttachControl(QWidget* widget) override;
};

// A single-line edit; ES_PASSWORD in the template masks what is typed.
class CEdit : public CWnd {
  public:
    void SetSel(int start, int end);
    void LimitText(int maxChars);
    bool isPassword() const;

  protected:
    bool AttachControl(QWidget* widget) override;
};

// An unsorted, single-selection list box. LBS_NOTIFY: a double-click raises LBN_DBLCLK,
// a selection change by the user LBN_SELCHANGE.
class CListBox : public CWnd {
  public:
    // The new row's index, or LB_ERR.
    int AddString(const char* text);
    int GetCount() const;
    // LB_ERR for a row that does not exist.
    int SetItemData(int index, DWORD_PTR data);
    // LB_ERR (as a DWORD_PTR) for a row that does not exist.
    DWORD_PTR GetItemData(int index) const;
    // -1 clears the selection; LB_ERR for -1 or a row that does not exist.
    int SetCurSel(int index);
    // LB_ERR when no row is selected.
    int GetCurSel() const;
    int GetText(int index, CString& text) const;
    void ResetContent();

  protected:
    bool AttachControl(QWidget* widget) override;
};

// Four-field IPv4 address entry. Values are packed with field 0 (the first octet) in the
// most significant byte; a blank field reads as 0. Typing: digits only, a field takes no
// value above 255, a third digit or "." (in a field that holds a digit) moves to the next
// field, Backspace at the start of a field steps back, a field's text is selected when the
// focus enters it.
class CIPAddressCtrl : public CWnd {
  public:
    void SetAddress(DWORD address);
    void SetAddress(BYTE field0, BYTE field1, BYTE field2, BYTE field3);
    // Both return the number of fields that are not blank.
    int GetAddress(BYTE& field0, BYTE& field1, BYTE& field2, BYTE& field3) const;
    int GetAddress(DWORD& address) const;
    bool IsBlank() const;
    void ClearAddress();
    void SetFieldFocus(WORD field);

  protected:
    bool AttachControl(QWidget* widget) override;

  private:
    IpAddressWidget* ip() const;
};

// Masked 16 x 16 (or other size) images for a list view. Shared with the list it is set on,
// so the list stays valid whichever is destroyed first.
class CImageList {
  public:
    CImageList();
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    bool Create(int cx, int cy, UINT flags, int initial, int grow);
    // The new image's index, or -1 (not created, or no icon).
    int Add(HICON icon);
    int GetImageCount() const;

    struct Data;
    const std::shared_ptr<Data>& data() const { return m_data; }

  private:
    std::shared_ptr<Data> m_data;
};

using PFNLVCOMPARE = int (*)(LPARAM item1, LPARAM item2, LPARAM sortData);

// The report list view. Rows keep their text per column, an image index, item data and
// their state (LVIS_SELECTED, LVIS_FOCUSED), which moves with the row when rows are sorted.
// Notifications to the dialog: LVN_ITEMCHANGED for every change of a row's state (the user's
// selection or SetItemState; LVIF_STATE) and every SetItemData (LVIF_PARAM), not for
// inserting, deleting or SetItemText;
// LVN_COLUMNCLICK with the column in iSubItem; NM_DBLCLK, NM_RETURN (Enter while the list
// has the focus; the dialog then does not get it), NM_SETFOCUS. LVS_SORTASCENDING places
// an inserted row by its text, ignoring case. SetRedraw(false) batches: the view learns of
// the rows only at SetRedraw(true), which makes rebuilding many rows cheap.
class CListCtrl : public CWnd {
  public:
    int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1,
                     int subItem = -1);
    // The index the row went to, or -1.
    int InsertItem(int index, const char* text);
    int InsertItem(int index, const char* text, int image);
    bool SetItemText(int index, int subItem, const char* text);
    CString GetItemText(int index, int subItem) const;
    // Copies at most length - 1 characters and a terminating zero; returns the count copied.
    int GetItemText(int index, int subItem, char* buffer, int length) const;
    bool SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    bool SetItemState(int index, UINT state, UINT mask);  // index -1: every row
    UINT GetItemState(int index, UINT mask) const;
    // The next row after start (-1: from the first) with the flags (LVNI_SELECTED, ...).
    int GetNextItem(int start, int flags) const;
    int GetSelectedCount() const;
    int GetItemCount() const;
    bool DeleteItem(int index);
    bool DeleteAllItems();
    // Stable sort by compare(itemData1, itemData2, sortData) < 0.
    bool SortItems(PFNLVCOMPARE compare, DWORD_PTR sortData);
    // Returns the previous list of that kind (not owned), or null.
    CImageList* SetImageList(CImageList* imageList, int kind);
    bool EnsureVisible(int index, bool partialOk);
    void SetRedraw(bool redraw = true) override;

  protected:
    bool AttachControl(QWidget* widget) override;

  private:
    ListViewWidget* list() const;
    CImageList* m_smallImages = nullptr;
};

}  // namespace zelk
