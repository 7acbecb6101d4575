/*
 * Exercises the list control from both sides: calls on the bound CListCtrl and mouse or key events
 * on the Qt view behind it. The dialog's handler records the item changes, and the tests compare
 * that record, the control's answers and the view's model and selection. Creating the dialog
 * precedes every use of the list, and most change checks clear the record first so that setup does
 * not count.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QItemSelectionModel>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "gui_test_support.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/list_view_widget.h"
#include "platform/resources.h"

namespace zelk {
namespace {

using namespace test;

// A copy of the notification's fields, which can still be compared after the handler has returned.
// The defaulted comparison lets a test check a whole sequence of changes, order included.
struct Change {
    int item;
    UINT changed;
    UINT oldState;
    UINT newState;
    bool operator==(const Change&) const = default;
};

class ListDlg : public CDialog {
  public:
    ListDlg() : CDialog(kAllControlsDlg) {}
    CListCtrl m_list;
    std::vector<Change> changes;
    // -2 means that no handler has run yet, since GetNextItem itself gives -1 when no row is
    // selected.
    int selectedSeenInHandler = -2;

  protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kList, m_list); }
    bool OnInitDialog() override {
        CDialog::OnInitDialog();
        // These two columns are the only ones, which is why SetItemText on column 2 is expected to
        // fail.
        m_list.InsertColumn(0, "Name", LVCFMT_LEFT, 80);
        m_list.InsertColumn(1, "Value", LVCFMT_RIGHT, 60);
        return false;
    }
    void OnItemChanged(NMHDR* h, LRESULT*) {
        // The cast holds because the message map routes only LVN_ITEMCHANGED here, and its header
        // is the start of an NMLISTVIEW.
        auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
        changes.push_back({nm->iItem, nm->uChanged, nm->uOldState, nm->uNewState});
        // Handlers look at the list while it changes, as the device lookup does.
        selectedSeenInHandler = m_list.GetNextItem(-1, LVNI_SELECTED);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ListDlg, CDialog)
ON_NOTIFY(LVN_ITEMCHANGED, kList, &ListDlg::OnItemChanged)
END_MESSAGE_MAP()

int compareByData(LPARAM a, LPARAM b, LPARAM descending) {
    // The third argument is the one given to SortItems. With 10 and 20 the result is -1 ascending
    // and 1 when descending is nonzero.
    int r = a < b ? -1 : a > b ? 1 : 0;
    return descending ? -r : r;
}

// Rows without data (0) equal every other row: no strict order at all.
int zeroEqualsAll(LPARAM a, LPARAM b, LPARAM) {
    // Equality does not carry over: 5 equals 0 and 0 equals 3, yet 5 is above 3. An algorithm that
    // relies on a strict weak order, such as std::sort, has undefined behaviour with this.
    if (a == 0 || b == 0) return 0;
    return a < b ? -1 : a > b ? 1 : 0;
}

class ListCtrlTest : public ::testing::Test {
  protected:
    // A fatal failure here makes googletest skip the test body, so the tests can use the list
    // without checking that it exists.
    void SetUp() override {
        registerTestTemplates();
        ASSERT_TRUE(dlg.Create(kAllControlsDlg));
    }
    void TearDown() override { dlg.DestroyWindow(); }
    std::vector<std::string> column0() {
        std::vector<std::string> texts;
        for (int i = 0; i < dlg.m_list.GetItemCount(); ++i)
            texts.push_back(dlg.m_list.GetItemText(i, 0).str());
        return texts;
    }
    // An unchecked cast: it is valid only while the dialog exists, between SetUp and
    // DestroyWindow.
    ListViewWidget* view() { return static_cast<ListViewWidget*>(dlg.m_list.GetSafeWidget()); }
    ListDlg dlg;
};

TEST_F(ListCtrlTest, SortAscendingPlacesInsertedRowsByTheirTextIgnoringCase) {
    EXPECT_EQ(dlg.m_list.InsertItem(0, "b"), 0);
    EXPECT_EQ(dlg.m_list.InsertItem(0, "c"), 1);
    EXPECT_EQ(dlg.m_list.InsertItem(5, "A"), 0);
    EXPECT_EQ(dlg.m_list.InsertItem(0, "a"), 1);  // after the equal "A"
    EXPECT_EQ(dlg.m_list.InsertItem(0, "10.0.0.2"), 0);
    EXPECT_EQ(dlg.m_list.InsertItem(0, "9.0.0.1"), 1);  // text order, not numeric
    EXPECT_EQ(dlg.m_list.InsertItem(-1, "x"), -1);
    EXPECT_EQ(column0(), (std::vector<std::string>{"10.0.0.2", "9.0.0.1", "A", "a", "b", "c"}));
}

TEST_F(ListCtrlTest, TextsDataAndImagesPerRow) {
    int at = dlg.m_list.InsertItem(0, "row", 2);
    EXPECT_TRUE(dlg.m_list.SetItemText(at, 1, "value"));
    EXPECT_FALSE(dlg.m_list.SetItemText(at, 2, "no such column"));
    EXPECT_FALSE(dlg.m_list.SetItemText(3, 0, "no such row"));
    EXPECT_TRUE(dlg.m_list.SetItemData(at, 0x1234));
    EXPECT_EQ(dlg.m_list.GetItemData(at), 0x1234u);
    EXPECT_EQ(dlg.m_list.GetItemText(at, 1).str(), "value");
    EXPECT_EQ(dlg.m_list.GetItemText(at, 3).str(), "");
    char buffer[4];
    // Four bytes hold three characters and the terminator, so "value" is cut to "val" and the
    // result counts the characters without the terminator.
    EXPECT_EQ(dlg.m_list.GetItemText(at, 1, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "val");
    EXPECT_EQ(view()->model()->index(0, 1).data().toString(), "value");

    // The row's image comes from the small-image list, shared with the list.
    EXPECT_FALSE(view()->model()->index(0, 0).data(Qt::DecorationRole).isValid());
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_MASK, 4, 4));
    HICON icon = loadIconResource(kPictureIcon);
    ASSERT_NE(icon, nullptr);
    // Three copies are added because the row was inserted with image index 2, which needs a third
    // entry. A null icon is refused and takes no index.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(images.Add(icon), i);
    EXPECT_EQ(images.Add(nullptr), -1);
    // The result is the list set before, and there was none.
    EXPECT_EQ(dlg.m_list.SetImageList(&images, LVSIL_SMALL), nullptr);
    QVariant picture = view()->model()->index(0, 0).data(Qt::DecorationRole);
    ASSERT_TRUE(picture.canConvert<QIcon>());
    EXPECT_FALSE(picture.value<QIcon>().isNull());
    EXPECT_EQ(view()->iconSize(), QSize(16, 16));
}

TEST_F(ListCtrlTest, ItemChangedOnDataAndStateChanges) {
    dlg.m_list.InsertItem(0, "a");
    dlg.m_list.InsertItem(1, "b");
    dlg.changes.clear();

    dlg.m_list.SetItemData(1, 42);
    // Setting data is reported with LVIF_PARAM and no state bits, which is how a handler tells it
    // from a selection change.
    EXPECT_EQ(dlg.changes, (std::vector<Change>{{1, LVIF_PARAM, 0, 0}}));

    dlg.changes.clear();
    dlg.m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Both bits set in one call arrive as one change. The handler already finds row 0 selected, so
    // the state is updated before the notification goes out.
    EXPECT_EQ(dlg.changes, (std::vector<Change>{{0, LVIF_STATE, 0, LVIS_SELECTED | LVIS_FOCUSED}}));
    EXPECT_EQ(dlg.selectedSeenInHandler, 0);

    // Single selection: the old row lets go first.
    dlg.changes.clear();
    dlg.m_list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(dlg.changes, (std::vector<Change>{{0, LVIF_STATE, LVIS_SELECTED | LVIS_FOCUSED, 0},
                                                {1, LVIF_STATE, 0, LVIS_SELECTED | LVIS_FOCUSED}}));
    EXPECT_EQ(dlg.m_list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(dlg.m_list.GetSelectedCount(), 1);
    EXPECT_TRUE(view()->selectionModel()->isRowSelected(1, {}));
    EXPECT_EQ(view()->currentIndex().row(), 1);

    // Setting a state a row already has is no change.
    dlg.changes.clear();
    // Row 1 is already selected, and its focus bit lies outside the mask, so nothing differs and
    // nothing is raised. A row that does not exist makes the call fail instead.
    dlg.m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_TRUE(dlg.changes.empty());
    EXPECT_FALSE(dlg.m_list.SetItemState(5, LVIS_SELECTED, LVIS_SELECTED));
}

TEST_F(ListCtrlTest, TheUsersSelectionIsTheRowsState) {
    ASSERT_TRUE(showActive(dlg.GetSafeWidget()));
    // Inserted at 0 each time, yet the sorted list keeps them as a, b, c in rows 0 to 2.
    for (const char* t : {"a", "b", "c"}) dlg.m_list.InsertItem(0, t);
    dlg.m_list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    dlg.changes.clear();

    QRect row0 = view()->visualRect(view()->model()->index(0, 0));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, row0.center());
    EXPECT_EQ(dlg.m_list.GetNextItem(-1, LVNI_SELECTED), 0);
    EXPECT_EQ(dlg.m_list.GetNextItem(-1, LVNI_FOCUSED), 0);
    EXPECT_EQ(dlg.m_list.GetItemState(2, LVIS_SELECTED | LVIS_FOCUSED), 0u);
    auto saw = [&](Change c) {
        return std::find(dlg.changes.begin(), dlg.changes.end(), c) != dlg.changes.end();
    };
    // Qt may take away the selection or the focus first. Losing the selection first leaves
    // LVIS_FOCUSED, losing the focus first leaves LVIS_SELECTED, and either order is accepted.
    EXPECT_TRUE(saw({2, LVIF_STATE, LVIS_SELECTED | LVIS_FOCUSED, LVIS_FOCUSED}) ||
                saw({2, LVIF_STATE, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED}));
    EXPECT_EQ(dlg.selectedSeenInHandler, 0);

    QTest::keyClick(view(), Qt::Key_Down);
    EXPECT_EQ(dlg.m_list.GetNextItem(-1, LVNI_SELECTED), 1);

    // A click below the last row selects nothing.
    dlg.changes.clear();
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {},
                      QPoint(5, view()->viewport()->height() - 3));
    EXPECT_EQ(dlg.m_list.GetNextItem(-1, LVNI_SELECTED), -1);
    EXPECT_FALSE(view()->selectionModel()->hasSelection());
    // The earlier steps left a row number here, so -1 shows that the handler ran again for this
    // click and saw no selected row.
    EXPECT_EQ(dlg.selectedSeenInHandler, -1);
}

TEST_F(ListCtrlTest, SortItemsMovesTheStateWithTheRows) {
    const LPARAM data[] = {30, 10, 20};
    for (int i = 0; i < 3; ++i) {
        // The data must go to the returned row, not to i: "30" lands at 0, "10" at 0 before it,
        // and "20" at 1 between them.
        int at = dlg.m_list.InsertItem(i, std::to_string(data[i]).c_str());
        dlg.m_list.SetItemData(at, static_cast<DWORD_PTR>(data[i]));
    }
    dlg.m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);  // "10"
    EXPECT_TRUE(dlg.m_list.SortItems(compareByData, 1));       // descending
    EXPECT_EQ(column0(), (std::vector<std::string>{"30", "20", "10"}));
    // The selected "10" moved from row 0 to row 2, and both the control and the view's selection
    // model must follow it.
    EXPECT_EQ(dlg.m_list.GetNextItem(-1, LVNI_SELECTED), 2);
    EXPECT_TRUE(view()->selectionModel()->isRowSelected(2, {}));
    EXPECT_TRUE(dlg.m_list.SortItems(compareByData, 0));
    EXPECT_EQ(column0(), (std::vector<std::string>{"10", "20", "30"}));
}

TEST_F(ListCtrlTest, SortItemsSurvivesAComparisonWithoutStrictOrder) {
    std::vector<LPARAM> data;
    // Every third entry is 0. The others are a remainder below 1000 plus 1, so they stay within 1
    // to 1000 and never become 0 by accident; i = 1 gives 920.
    for (int i = 0; i < 300; ++i) data.push_back(i % 3 == 0 ? 0 : (i * 7919) % 1000 + 1);
    for (std::size_t i = 0; i < data.size(); ++i) {
        int at = dlg.m_list.InsertItem(static_cast<int>(i), "row");
        dlg.m_list.SetItemData(at, static_cast<DWORD_PTR>(data[i]));
    }
    EXPECT_TRUE(dlg.m_list.SortItems(zeroEqualsAll, 0));
    std::vector<LPARAM> after;
    for (int i = 0; i < dlg.m_list.GetItemCount(); ++i)
        after.push_back(static_cast<LPARAM>(dlg.m_list.GetItemData(i)));
    // No final order is defined for such a comparison, so both sides are sorted and only their
    // contents are compared.
    std::sort(data.begin(), data.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, data);  // every row still there once
}

TEST_F(ListCtrlTest, RebuildingTenThousandRowsWithRedrawOff) {
    dlg.m_list.InsertItem(0, "Searching...", 2);
    dlg.m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    dlg.changes.clear();

    // Redraw stays off through the delete, refill, sort and selection, and the view is compared
    // with the list only after it is on again.
    dlg.m_list.SetRedraw(false);
    dlg.m_list.DeleteAllItems();
    EXPECT_EQ(dlg.m_list.GetNextItem(-1, LVNI_SELECTED), -1);
    for (int i = 0; i < 10000; ++i) {
        std::string ip = "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256);
        int at = dlg.m_list.InsertItem(i, ip.c_str(), 0);
        dlg.m_list.SetItemText(at, 1, std::to_string(i).c_str());
        dlg.m_list.SetItemData(at, static_cast<DWORD_PTR>(10000 - i));
    }
    dlg.m_list.SortItems(compareByData, 0);
    dlg.m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    dlg.m_list.SetRedraw(true);

    EXPECT_EQ(dlg.m_list.GetItemCount(), 10000);
    EXPECT_EQ(dlg.m_list.GetItemText(0, 1).str(), "9999");  // data 1 sorts first
    EXPECT_EQ(dlg.m_list.GetItemData(9999), 10000u);
    EXPECT_TRUE(view()->selectionModel()->isRowSelected(0, {}));
    EXPECT_EQ(view()->currentIndex().row(), 0);
    EXPECT_EQ(view()->model()->index(0, 0).data().toString(),
              QString::fromStdString(dlg.m_list.GetItemText(0, 0).str()));
    // One change per data set, one for the selection at the end.
    EXPECT_EQ(dlg.changes.size(), 10001u);
}

}  // namespace
}  // namespace zelk
