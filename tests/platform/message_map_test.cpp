/*
 * Checks that Windows-style messages and control notifications reach the member functions named in
 * the message maps. The dialogs' handlers append a line to a log; the tests send messages or
 * simulate input on the Qt widgets and compare the log. Lookup starts at the most derived map and
 * moves to the base, and what no map claims gets default processing. The log is cleared after
 * creation where setup could have added to it.
 */
#include "platform/message_map.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <string>
#include <vector>

#include "gui_test_support.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/list_view_widget.h"

namespace zelk {
namespace {

using namespace test;

// Lies in the range from 0xC000 to 0xFFFF that Windows uses for registered messages, well apart
// from WM_USER + 1, which the last test sends as an unmapped one.
unsigned g_testMessage = 0xC123;

// One handler for each kind of map entry. Controls are bound in DoDataExchange and filled in
// OnInitDialog, so there is a row to click in both the list and the list box.
class MappedDlg : public CDialog {
  public:
    MappedDlg() : CDialog(kAllControlsDlg) {}
    std::vector<std::string> log;
    CListCtrl m_list;
    CListBox m_box;

  protected:
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, kList, m_list);
        DDX_Control(pDX, kListBox, m_box);
    }
    bool OnInitDialog() override {
        CDialog::OnInitDialog();
        m_list.InsertColumn(0, "A", LVCFMT_LEFT, 60);
        m_list.InsertColumn(1, "B", LVCFMT_LEFT, 60);
        m_list.InsertItem(0, "row", 0);
        m_box.AddString("one");
        return false;
    }
    LRESULT OnTestMessage(WPARAM w, LPARAM l) {
        log.push_back("registered " + std::to_string(w) + "," + std::to_string(l));
        // SendMessage must hand this value back to the sender, which the tests check.
        return 5;
    }
    void OnRefresh() { log.push_back("BN_CLICKED"); }
    void OnDblClk(NMHDR* h, LRESULT*) {
        // The entry's code decides what the header really is: NM_DBLCLK carries an NMITEMACTIVATE,
        // the list view changes an NMLISTVIEW. Mapping a handler to another code would make its
        // cast wrong.
        auto* nm = reinterpret_cast<NMITEMACTIVATE*>(h);
        log.push_back("NM_DBLCLK " + std::to_string(nm->iItem));
    }
    void OnReturn(NMHDR*, LRESULT*) { log.push_back("NM_RETURN"); }
    void OnSetFocus(NMHDR* h, LRESULT*) {
        log.push_back("NM_SETFOCUS from " + std::to_string(h->idFrom) +
                      (h->hwndFrom == &m_list ? " (the bound list)" : ""));
    }
    void OnColumnClick(NMHDR* h, LRESULT*) {
        log.push_back("LVN_COLUMNCLICK " +
                      std::to_string(reinterpret_cast<NMLISTVIEW*>(h)->iSubItem));
    }
    void OnItemChanged(NMHDR* h, LRESULT*) {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
        log.push_back("LVN_ITEMCHANGED " + std::to_string(nm->iItem));
    }
    void OnBoxDblClk() { log.push_back("LBN_DBLCLK"); }
    // ON_WM_DESTROY and ON_WM_PAINT take no function argument, so the handlers must keep the names
    // OnDestroy and OnPaint.
    void OnDestroy() {
        log.push_back("WM_DESTROY");
        DestroyWindow();  // again, from its own WM_DESTROY: nothing more happens
    }
    // Sets a flag and not a log line, because paints can come at times the tests do not control
    // and would break the comparisons of the whole log.
    void OnPaint() { painted = true; }

  public:
    bool painted = false;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MappedDlg, CDialog)
ON_REGISTERED_MESSAGE(g_testMessage, &MappedDlg::OnTestMessage)
ON_BN_CLICKED(kRefresh, &MappedDlg::OnRefresh)
ON_NOTIFY(NM_DBLCLK, kList, &MappedDlg::OnDblClk)
ON_NOTIFY(NM_RETURN, kList, &MappedDlg::OnReturn)
ON_NOTIFY(NM_SETFOCUS, kList, &MappedDlg::OnSetFocus)
ON_NOTIFY(LVN_COLUMNCLICK, kList, &MappedDlg::OnColumnClick)
ON_NOTIFY(LVN_ITEMCHANGED, kList, &MappedDlg::OnItemChanged)
ON_LBN_DBLCLK(kListBox, &MappedDlg::OnBoxDblClk)
ON_WM_DESTROY()
ON_WM_PAINT()
END_MESSAGE_MAP()

// A derived class's entries come before its base's.
class DerivedDlg : public MappedDlg {
  protected:
    // Mapped to the same button as the base's OnRefresh. Only this one may run, so a click logs no
    // plain "BN_CLICKED".
    void OnRefreshHere() { log.push_back("derived BN_CLICKED"); }
    DECLARE_MESSAGE_MAP()
};

// The second name is the class whose map is searched next; naming CDialog here would cut off all
// the entries of MappedDlg.
BEGIN_MESSAGE_MAP(DerivedDlg, MappedDlg)
ON_BN_CLICKED(kRefresh, &DerivedDlg::OnRefreshHere)
END_MESSAGE_MAP()

class MessageMapTest : public ::testing::Test {
  protected:
    void SetUp() override { registerTestTemplates(); }
};

TEST_F(MessageMapTest, EachNotificationReachesItsHandler) {
    MappedDlg dlg;
    ASSERT_TRUE(dlg.Create(kAllControlsDlg));
    ASSERT_TRUE(showActive(dlg.GetSafeWidget()));
    auto* view = static_cast<ListViewWidget*>(dlg.m_list.GetSafeWidget());
    // Lets events left over from showing and activating the window arrive now, so that they are
    // gone from the log once it is cleared.
    QCoreApplication::processEvents();
    dlg.log.clear();

    EXPECT_EQ(dlg.SendMessage(g_testMessage, 7, 9), 5);
    QTest::mouseClick(dlg.GetDlgItem(kRefresh)->GetSafeWidget(), Qt::LeftButton);
    // Moving the focus here raises NM_SETFOCUS and makes the view the place where Return is
    // pressed.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    QHeaderView* header = view->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionPosition(1) + 5, header->height() / 2));
    QRect row = view->visualRect(view->model()->index(0, 0));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row.center());
    auto* box = qobject_cast<QListWidget*>(dlg.m_box.GetSafeWidget());
    QTest::mouseDClick(box->viewport(), Qt::LeftButton, {},
                       box->visualItemRect(box->item(0)).center());

    // Finds the entry anywhere in the log, so the order and extra entries do not matter to the
    // checks below.
    auto has = [&](const std::string& entry) {
        return std::find(dlg.log.begin(), dlg.log.end(), entry) != dlg.log.end();
    };
    EXPECT_TRUE(has("registered 7,9"));
    EXPECT_TRUE(has("BN_CLICKED"));
    EXPECT_TRUE(has("NM_SETFOCUS from 102 (the bound list)"));
    EXPECT_TRUE(has("NM_RETURN"));
    EXPECT_TRUE(has("LVN_COLUMNCLICK 1"));
    EXPECT_TRUE(has("LVN_ITEMCHANGED 0"));  // the click selected the row
    EXPECT_TRUE(has("NM_DBLCLK 0"));
    EXPECT_TRUE(has("LBN_DBLCLK"));

    // Earlier paints have already set the flag. repaint() draws before it returns, unlike
    // update(), so the result can be read at once.
    dlg.painted = false;
    dlg.GetSafeWidget()->repaint();
    EXPECT_TRUE(dlg.painted);

    dlg.log.clear();
    dlg.DestroyWindow();
    // The whole log is compared: the nested DestroyWindow call in OnDestroy must not add a second
    // entry.
    EXPECT_EQ(dlg.log, std::vector<std::string>{"WM_DESTROY"});
}

class BoxDlg : public CDialog {
  public:
    BoxDlg() : CDialog(kAllControlsDlg) {}
    CListBox m_box;
    std::vector<std::string> log;

  protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kListBox, m_box); }
    // Reads the selection inside the handler, so the logged number shows that it is already the
    // new one when the notification arrives.
    void OnSelChange() { log.push_back("LBN_SELCHANGE " + std::to_string(m_box.GetCurSel())); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BoxDlg, CDialog)
ON_LBN_SELCHANGE(kListBox, &BoxDlg::OnSelChange)
END_MESSAGE_MAP()

TEST_F(MessageMapTest, ListBoxRowsDataAndSelection) {
    BoxDlg dlg;
    ASSERT_TRUE(dlg.Create(kAllControlsDlg));
    CListBox& box = dlg.m_box;
    EXPECT_EQ(box.GetCurSel(), LB_ERR);
    EXPECT_EQ(box.AddString("10.200.1.1"), 0);
    EXPECT_EQ(box.AddString("10.200.0.1"), 1);  // not sorted
    // The same address as the row's text: 0A, C8, 00, 01 are 10, 200, 0, 1. Row 2 does not exist,
    // so the next call fails.
    EXPECT_EQ(box.SetItemData(1, 0x0AC80001), 0);
    EXPECT_EQ(box.SetItemData(2, 5), LB_ERR);
    EXPECT_EQ(box.GetItemData(1), 0x0AC80001u);
    // The data is unsigned, so the error comes back as LB_ERR converted, with all bits set, and
    // cannot be told from a row holding that same value.
    EXPECT_EQ(box.GetItemData(7), static_cast<DWORD_PTR>(LB_ERR));
    CString text;
    box.GetText(1, text);
    EXPECT_EQ(text.str(), "10.200.0.1");

    // The code's selection raises nothing; the user's does.
    EXPECT_EQ(box.SetCurSel(1), 1);
    EXPECT_EQ(box.GetCurSel(), 1);
    EXPECT_TRUE(dlg.log.empty());
    auto* list = qobject_cast<QListWidget*>(box.GetSafeWidget());
    // Row 1 is selected at this point, so clicking row 0 is a real change.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(dlg.log, std::vector<std::string>{"LBN_SELCHANGE 0"});
    // -1 clears the selection and still returns LB_ERR, so the result alone does not show a
    // failure; GetCurSel confirms the effect.
    EXPECT_EQ(box.SetCurSel(-1), LB_ERR);
    EXPECT_EQ(box.GetCurSel(), LB_ERR);
    EXPECT_EQ(box.SetCurSel(9), LB_ERR);
    dlg.DestroyWindow();
}

TEST_F(MessageMapTest, DerivedEntriesComeFirstAndUnmappedMessagesFallThrough) {
    DerivedDlg dlg;
    ASSERT_TRUE(dlg.Create(kAllControlsDlg));
    dlg.log.clear();
    QTest::mouseClick(dlg.GetDlgItem(kRefresh)->GetSafeWidget(), Qt::LeftButton);
    EXPECT_EQ(dlg.SendMessage(g_testMessage, 1, 2), 5);  // from the base's map
    EXPECT_EQ(dlg.SendMessage(WM_USER + 1, 0, 0), 0);    // nobody's: default processing
    // Comparing the whole log shows that the base's click handler did not run as well and that the
    // unmapped message reached none of the handlers.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"derived BN_CLICKED", "registered 1,2"}));
    dlg.DestroyWindow();
}

}  // namespace
}  // namespace zelk
