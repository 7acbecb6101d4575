/*
 * Forwards the calls made on control handles to the Qt widgets behind them. AttachControl tells
 * whether a widget is of the kind a handle can drive, and DDX_Control asks it before attaching
 * one. From then on the methods cast the handle's widget afresh on each call, so an unbound handle
 * gives an error or neutral result instead of failing. List box changes made here are flagged on
 * the widget, which lets the dialog tell them from the user's. Images live in data that CImageList
 * shares with the list view.
 */
#include "platform/controls.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cstring>

#include "platform/image_list_data.h"
#include "platform/ip_address_widget.h"
#include "platform/list_view_widget.h"
#include "platform/qt_text.h"

namespace zelk {

// --- CButton

bool CButton::AttachControl(QWidget* widget) {
    return qobject_cast<QAbstractButton*>(widget);
}

void CButton::Click() {
    // clicked is emitted inside click(), so the dialog's handler has run by the time Click
    // returns.
    if (auto* b = qobject_cast<QAbstractButton*>(GetSafeWidget()); b && b->isEnabled()) b->click();
}

// --- CStatic

bool CStatic::AttachControl(QWidget* widget) {
    return qobject_cast<QLabel*>(widget) || qobject_cast<QGroupBox*>(widget);
}

void CStatic::SetIcon(HICON icon) {
    // Width and height are limited separately: a 48 x 20 label asks for 32 x 20. A group box can
    // be bound too, but has no picture and is left alone.
    if (auto* label = qobject_cast<QLabel*>(GetSafeWidget()))
        label->setPixmap(iconOf(icon).pixmap(label->size().boundedTo(QSize(32, 32))));
}

// --- CEdit

namespace {
// Used for binding and by the other methods alike, so what CEdit accepts is exactly what it can
// drive.
QLineEdit* lineEdit(QWidget* w) {
    // The fields of an address control are line edits too, but not controls of their own.
    auto* edit = qobject_cast<QLineEdit*>(w);
    return edit && !dynamic_cast<IpFieldEdit*>(edit) ? edit : nullptr;
}
}  // namespace

bool CEdit::AttachControl(QWidget* widget) {
    return lineEdit(widget);
}

// (0, -1) selects everything and a start of -1 removes the selection; other values are clamped to
// the text. With five characters, SetSel(2, 9) and SetSel(2, -1) both select the three from
// position 2.
void CEdit::SetSel(int start, int end) {
    QLineEdit* e = lineEdit(GetSafeWidget());
    if (!e) return;
    if (start == 0 && end == -1) {
        e->selectAll();
    } else if (start == -1) {
        e->deselect();
    } else {
        int length = static_cast<int>(e->text().size());
        start = std::clamp(start, 0, length);
        end = end < 0 ? length : std::clamp(end, 0, length);
        // The length is negative when end lies before start, which Qt takes as a selection running
        // backwards: SetSel(4, 1) gives -3 and covers positions 1 to 3.
        e->setSelection(start, end - start);
    }
}

void CEdit::LimitText(int maxChars) {
    // Zero or less restores 32767, the default of QLineEdit. Qt cuts a text that is already longer
    // than the new limit.
    if (QLineEdit* e = lineEdit(GetSafeWidget())) e->setMaxLength(maxChars > 0 ? maxChars : 32767);
}

bool CEdit::isPassword() const {
    QLineEdit* e = lineEdit(GetSafeWidget());
    return e && e->echoMode() == QLineEdit::Password;
}

// --- CListBox

namespace {
QListWidget* listBox(QWidget* w) {
    return qobject_cast<QListWidget*>(w);
}

// Changes made by the code are not the user's selection: no LBN_SELCHANGE.
struct Programmatic {
    // The dialog's selection handler reads this property by the same name, so the two must change
    // together. The destructor sets false, not the former value: guards on one list must not be
    // nested.
    explicit Programmatic(QListWidget* l) : list(l) { list->setProperty("zelkProgrammatic", true); }
    ~Programmatic() { list->setProperty("zelkProgrammatic", false); }
    QListWidget* list;
};
}  // namespace

bool CListBox::AttachControl(QWidget* widget) {
    return listBox(widget);
}

int CListBox::AddString(const char* text) {
    QListWidget* l = listBox(GetSafeWidget());
    if (!l) return LB_ERR;
    Programmatic p(l);
    auto* item = new QListWidgetItem(toQt(text));
    item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(0));
    l->addItem(item);
    // Right only while the list is unsorted, which makeControl sees to: the new row is then the
    // last.
    return l->count() - 1;
}

int CListBox::GetCount() const {
    QListWidget* l = listBox(GetSafeWidget());
    return l ? l->count() : LB_ERR;
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
    QListWidget* l = listBox(GetSafeWidget());
    // item() returns null for a row outside the list, so the range is checked before it is used.
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return 0;
}

DWORD_PTR CListBox::GetItemData(int index) const {
    QListWidget* l = listBox(GetSafeWidget());
    // A row whose data happens to equal this value cannot be told from a missing row.
    if (!l || index < 0 || index >= l->count()) return static_cast<DWORD_PTR>(LB_ERR);
    return static_cast<DWORD_PTR>(l->item(index)->data(Qt::UserRole).toULongLong());
}

int CListBox::SetCurSel(int index) {
    QListWidget* l = listBox(GetSafeWidget());
    if (!l) return LB_ERR;
    Programmatic p(l);
    if (index < 0 || index >= l->count()) {
        // Qt keeps the current row and the selection apart, so both are cleared; GetCurSel looks
        // at the selection.
        l->setCurrentRow(-1);
        l->clearSelection();
        return LB_ERR;
    }
    l->setCurrentRow(index);
    return index;
}

int CListBox::GetCurSel() const {
    QListWidget* l = listBox(GetSafeWidget());
    if (!l) return LB_ERR;
    // The selection is asked, not the current row, since Qt can have a current row that is not
    // selected.
    const auto selected = l->selectedItems();
    return selected.isEmpty() ? LB_ERR : l->row(selected.front());
}

// On failure the text is left as it was. The length returned counts UTF-8 bytes, not characters.
int CListBox::GetText(int index, CString& text) const {
    QListWidget* l = listBox(GetSafeWidget());
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    text = CString(fromQt(l->item(index)->text()));
    return text.GetLength();
}

void CListBox::ResetContent() {
    if (QListWidget* l = listBox(GetSafeWidget())) {
        // Clearing a list that has a selected row changes the selection, which must not reach the
        // dialog as the user's doing.
        Programmatic p(l);
        l->clear();
    }
}

// --- CIPAddressCtrl

bool CIPAddressCtrl::AttachControl(QWidget* widget) {
    return dynamic_cast<IpAddressWidget*>(widget) != nullptr;
}

IpAddressWidget* CIPAddressCtrl::ip() const {
    return dynamic_cast<IpAddressWidget*>(GetSafeWidget());
}

void CIPAddressCtrl::SetAddress(DWORD address) {
    if (auto* w = ip()) w->setAddress(address);
}

void CIPAddressCtrl::SetAddress(BYTE f0, BYTE f1, BYTE f2, BYTE f3) {
    if (auto* w = ip()) w->setFields(f0, f1, f2, f3);
}

int CIPAddressCtrl::GetAddress(BYTE& f0, BYTE& f1, BYTE& f2, BYTE& f3) const {
    std::array<BYTE, 4> fields{};
    int filled = ip() ? ip()->address(fields) : 0;
    f0 = fields[0];
    f1 = fields[1];
    f2 = fields[2];
    f3 = fields[3];
    return filled;
}

int CIPAddressCtrl::GetAddress(DWORD& address) const {
    BYTE f[4];
    int filled = GetAddress(f[0], f[1], f[2], f[3]);
    address = (DWORD(f[0]) << 24) | (DWORD(f[1]) << 16) | (DWORD(f[2]) << 8) | DWORD(f[3]);
    return filled;
}

bool CIPAddressCtrl::IsBlank() const {
    return !ip() || ip()->isBlank();
}

void CIPAddressCtrl::ClearAddress() {
    if (auto* w = ip()) w->clear();
}

void CIPAddressCtrl::SetFieldFocus(WORD field) {
    if (auto* w = ip()) w->focusField(field, true);
}

// --- CImageList

CImageList::CImageList() : m_data(std::make_shared<Data>()) {}
CImageList::~CImageList() = default;

// Calling it again empties the list but keeps the same shared data, so a view that was given it is
// affected too. A refused size changes nothing.
bool CImageList::Create(int cx, int cy, UINT, int initial, int) {
    if (cx <= 0 || cy <= 0) return false;
    m_data->cx = cx;
    m_data->cy = cy;
    m_data->created = true;
    m_data->icons.clear();
    // Only a hint for the memory to set aside; a negative count would turn into a huge one without
    // the max.
    m_data->icons.reserve(static_cast<std::size_t>(std::max(initial, 0)));
    return true;
}

int CImageList::Add(HICON icon) {
    // Create must come first, as it sets the size the icon is drawn at.
    if (!m_data->created || !icon) return -1;
    // Masked images: the icon's own transparency, drawn at the list's size.
    m_data->icons.push_back(QIcon(iconOf(icon).pixmap(m_data->cx, m_data->cy)));
    return static_cast<int>(m_data->icons.size()) - 1;
}

int CImageList::GetImageCount() const {
    return static_cast<int>(m_data->icons.size());
}

// --- CListCtrl

bool CListCtrl::AttachControl(QWidget* widget) {
    return dynamic_cast<ListViewWidget*>(widget) != nullptr;
}

ListViewWidget* CListCtrl::list() const {
    return dynamic_cast<ListViewWidget*>(GetSafeWidget());
}

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width, int) {
    auto* l = list();
    return l ? l->insertColumn(column, toQt(heading), format, width) : -1;
}

int CListCtrl::InsertItem(int index, const char* text) {
    return InsertItem(index, text, -1);
}

// In a sorted list the row may land elsewhere than at index, so use the returned index for the
// calls that fill the row.
int CListCtrl::InsertItem(int index, const char* text, int image) {
    auto* l = list();
    return l ? l->insertItem(index, toQt(text), image) : -1;
}

bool CListCtrl::SetItemText(int index, int subItem, const char* text) {
    auto* l = list();
    return l && l->setItemText(index, subItem, toQt(text));
}

CString CListCtrl::GetItemText(int index, int subItem) const {
    auto* l = list();
    return l ? CString(fromQt(l->itemText(index, subItem))) : CString();
}

int CListCtrl::GetItemText(int index, int subItem, char* buffer, int length) const {
    if (!buffer || length <= 0) return 0;
    std::string text = GetItemText(index, subItem).str();
    // Room is kept for the terminating zero. With "abé" (four bytes) and a length of 4, n starts
    // at 3, where the second byte of é stands; the loop steps back to 2 and "ab" is copied.
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(length - 1));
    // Never cut a character in two.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

bool CListCtrl::SetItemData(int index, DWORD_PTR data) {
    auto* l = list();
    return l && l->setItemData(index, static_cast<LPARAM>(data));
}

DWORD_PTR CListCtrl::GetItemData(int index) const {
    auto* l = list();
    // 0 is also what an unbound handle gives, so it does not prove that the row holds 0.
    return l ? static_cast<DWORD_PTR>(l->itemData(index)) : 0;
}

bool CListCtrl::SetItemState(int index, UINT state, UINT mask) {
    auto* l = list();
    return l && l->setItemState(index, state, mask);
}

UINT CListCtrl::GetItemState(int index, UINT mask) const {
    auto* l = list();
    return l ? l->itemState(index, mask) : 0;
}

int CListCtrl::GetNextItem(int start, int flags) const {
    auto* l = list();
    return l ? l->nextItem(start, flags) : -1;
}

int CListCtrl::GetSelectedCount() const {
    auto* l = list();
    return l ? l->selectedCount() : 0;
}

int CListCtrl::GetItemCount() const {
    auto* l = list();
    return l ? l->itemCount() : 0;
}

bool CListCtrl::DeleteItem(int index) {
    auto* l = list();
    return l && l->deleteItem(index);
}

bool CListCtrl::DeleteAllItems() {
    auto* l = list();
    if (!l) return false;
    l->deleteAllItems();
    return true;
}

// The comparison is given item data, not row indexes, so each row needs its data set before
// sorting.
bool CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR sortData) {
    auto* l = list();
    if (!l || !compare) return false;
    l->sortItems(compare, static_cast<LPARAM>(sortData));
    return true;
}

CImageList* CListCtrl::SetImageList(CImageList* imageList, int kind) {
    auto* l = list();
    if (!l) return nullptr;
    if (kind != LVSIL_SMALL) return nullptr;  // a report view shows the small images only
    CImageList* previous = m_smallImages;
    // Kept only to be returned by the next call. The view gets the shared data instead of this
    // pointer, and null takes its images away.
    m_smallImages = imageList;
    l->setImages(imageList ? imageList->data() : nullptr);
    return previous;
}

bool CListCtrl::EnsureVisible(int index, bool) {
    auto* l = list();
    return l && l->ensureVisible(index);
}

// Pair each false with a true on every path out of a rebuild, early returns included.
void CListCtrl::SetRedraw(bool redraw) {
    if (auto* l = list()) l->setRedraw(redraw);
}

}  // namespace zelk
