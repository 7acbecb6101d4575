/*
 * Exercises CDialog over Qt widgets: how a template becomes controls, how dialog units become
 * pixels, and how keys, mnemonics, data exchange and modal runs behave. RoutingDlg logs the
 * handlers it runs and stays open, so a test can send several keys and compare the log. ModalDlg
 * keeps the framework's OK and Cancel, so its tests look at what DoModal returns. The fixture
 * registers the templates before each test, and tests that send keys to a modeless dialog first
 * show and activate its window, since focus depends on that.
 */
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "gui_test_support.h"
#include "platform/controls.h"
#include "platform/dialog_units.h"
#include "platform/ip_address_widget.h"
#include "platform/resources.h"
#include "platform/test_hooks.h"

namespace zelk {
namespace {

using namespace test;

// A modeless dialog whose handlers only write to log. OnOK and OnCancel do not call the base
// class, so neither Enter nor Esc ends it and each test destroys the window itself.
class RoutingDlg : public CDialog {
  public:
    explicit RoutingDlg(int id) : CDialog(id) {}
    std::vector<std::string> log;
    CString m_name = "initial";
    CString m_noPrefix;
    CEdit m_nameEdit;
    CEdit m_password;
    CListCtrl m_wrongKind;
    bool focusFirst = true;

  protected:
    void DoDataExchange(CDataExchange* pDX) override {
        // The class is also built from kNoDefaultDlg, so the exchange is kept to the one template
        // whose control ids it names.
        if (GetTemplateId() != kAllControlsDlg) return;
        DDX_Control(pDX, kNameEdit, m_nameEdit);
        DDX_Control(pDX, kPassword, m_password);
        DDX_Control(pDX, kRefresh, m_wrongKind);  // a button is no list view
        DDX_Text(pDX, kNameEdit, m_name);
        DDX_Text(pDX, kNoPrefixText, m_noPrefix);
    }
    bool OnInitDialog() override {
        CDialog::OnInitDialog();
        // True asks the framework to focus the first tab stop; false tells it to leave the focus
        // alone.
        return focusFirst;
    }
    void OnOK() override { log.push_back("OnOK"); }
    void OnCancel() override { log.push_back("OnCancel"); }
    void OnRefresh() { log.push_back("Refresh"); }
    void OnListReturn(NMHDR*, LRESULT*) { log.push_back("NM_RETURN"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RoutingDlg, CDialog)
ON_BN_CLICKED(kRefresh, &RoutingDlg::OnRefresh)
ON_NOTIFY(NM_RETURN, kList, &RoutingDlg::OnListReturn)
END_MESSAGE_MAP()

class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override { registerTestTemplates(); }
};

TEST(DialogUnits, TurnIntoPixelsFromTheFontsBaseUnits) {
    // The base units of the templates' 8-point font on a 96 dpi screen: 6 x 13. A main
    // window of 437 x 262 units is then the 656 x 426 pixels users know.
    const DialogBaseUnits units{6, 13};
    // Across, a unit is a quarter of cx, and down, an eighth of cy, rounded to the nearest pixel
    // with halves going up: 437 * 6 / 4 = 655.5 gives 656, and 262 * 13 / 8 = 425.75 gives 426.
    EXPECT_EQ(dialogUnitsToPixels(units, 0, 0, 437, 262), QRect(0, 0, 656, 426));
    // Here 7 units across are 10.5 and become 11, while 159 down are 258.375 and become 258.
    EXPECT_EQ(dialogUnitsToPixels(units, 7, 75, 423, 159), QRect(11, 122, 635, 258));
    EXPECT_EQ(dialogUnitsToPixels({8, 16}, 4, 8, 2, 1), QRect(8, 16, 4, 2));
}

// Expects a machine on which MS Sans Serif is not installed.
TEST(DialogUnits, AMissingFontFallsBackToTheApplicationFont) {
    bool substituted = false;
    QFont font = dialogFont("MS Sans Serif", 8, &substituted);
    EXPECT_TRUE(substituted);
    EXPECT_EQ(font, QApplication::font());
    DialogBaseUnits units = dialogBaseUnits(font);
    EXPECT_GT(units.cx, 0);
    EXPECT_GT(units.cy, units.cx);
}

TEST_F(DialogTest, MissingTemplateFailsCreateAndDoModal) {
    RoutingDlg dlg(4242);
    EXPECT_FALSE(dlg.Create(4242));
    EXPECT_FALSE(dlg.IsWindow());
    // -1 cannot be mistaken for a button id, so a caller can tell a dialog that never opened from
    // one that was cancelled.
    EXPECT_EQ(dlg.DoModal(), -1);
}

TEST_F(DialogTest, BuildsTheTemplatesControlsWithTheirTextsAndPlaces) {
    RoutingDlg dlg(kAllControlsDlg);
    ASSERT_TRUE(dlg.Create(kAllControlsDlg));
    QWidget* w = dlg.GetSafeWidget();
    EXPECT_EQ(w->windowTitle(), "All controls");
    const DialogBaseUnits units = dialogBaseUnits(w->font());
    // Pixels are worked out from the font the window really has, so the test does not depend on
    // which fonts are installed.
    EXPECT_EQ(w->size(), dialogUnitsToPixels(units, 0, 0, 200, 185).size());
    EXPECT_EQ(dlg.GetDlgItem(kRefresh)->GetSafeWidget()->geometry(),
              dialogUnitsToPixels(units, 120, 100, 50, 14));

    EXPECT_EQ(dlg.GetDlgItem(kRefresh)->GetWindowText().str(), "&Refresh");
    auto* ok = qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK)->GetSafeWidget());
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());

    // A static keeps its text as written; its mnemonic leads to the next control.
    auto* label = qobject_cast<QLabel*>(dlg.GetDlgItem(kNameLabel)->GetSafeWidget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(dlg.GetDlgItem(kNameLabel)->GetWindowText().str(), "&Name:");
    EXPECT_EQ(label->buddy(), dlg.GetDlgItem(kNameEdit)->GetSafeWidget());
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // SS_NOPREFIX and markup: shown exactly as written.
    CDialog plain(kAllControlsDlg);
    // RoutingDlg would not do here: its first exchange writes m_noPrefix, which is empty, over the
    // static's text from the template.
    ASSERT_TRUE(plain.Create(kAllControlsDlg));
    auto* noPrefix = qobject_cast<QLabel*>(plain.GetDlgItem(kNoPrefixText)->GetSafeWidget());
    EXPECT_EQ(noPrefix->text(), "50% & <b>x</b>");
    EXPECT_EQ(noPrefix->textFormat(), Qt::PlainText);
    plain.DestroyWindow();

    // The bitmap static takes the picture's own size.
    EXPECT_EQ(dlg.GetDlgItem(kBitmap)->GetSafeWidget()->size(), QSize(99, 95));
    auto* icon = qobject_cast<QLabel*>(dlg.GetDlgItem(kIcon)->GetSafeWidget());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
    // The bound member and the Qt widget are both asked, as the style has to reach each of them.
    EXPECT_TRUE(dlg.m_password.isPassword());
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.m_password.GetSafeWidget())->echoMode(),
              QLineEdit::Password);
    EXPECT_EQ(dlg.GetDlgItem(7777), nullptr);
    dlg.DestroyWindow();
}

TEST_F(DialogTest, TabOrderIsTemplateOrderAndTheFirstTabStopHasTheFocus) {
    RoutingDlg dlg(kAllControlsDlg);
    ASSERT_TRUE(dlg.Create(kAllControlsDlg));
    QWidget* w = dlg.GetSafeWidget();
    ASSERT_TRUE(showActive(w));
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(kNameEdit)->GetSafeWidget());

    std::vector<int> order;
    for (int i = 0; i < 8; ++i) {
        // The focus may sit on an inner part of a control, such as one field of the address, so
        // the loop climbs to the nearest widget that carries a control id. -100 marks a step at
        // which nothing had the focus.
        QWidget* f = QApplication::focusWidget();
        while (f && f != w && !f->property("zelkControlId").isValid()) f = f->parentWidget();
        order.push_back(f ? f->property("zelkControlId").toInt() : -100);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // kAddress appears once, so a single Tab leaves the whole address control and does not stop at
    // its next field.
    EXPECT_EQ(order, (std::vector<int>{kNameEdit, kAddress, kList, kListBox, kRefresh, IDOK,
                                       IDCANCEL, kPassword}));
    dlg.DestroyWindow();
}

TEST_F(DialogTest, OnInitDialogReturningFalseLeavesTheFocusAlone) {
    RoutingDlg dlg(kAllControlsDlg);
    dlg.focusFirst = false;
    ASSERT_TRUE(dlg.Create(kAllControlsDlg));
    EXPECT_EQ(dlg.GetSafeWidget()->focusWidget(), nullptr);
    dlg.DestroyWindow();
}

TEST_F(DialogTest, EnterGoesToTheDefaultButtonUnlessTheFocusedControlTakesIt) {
    RoutingDlg dlg(kAllControlsDlg);
    ASSERT_TRUE(dlg.Create(kAllControlsDlg));
    ASSERT_TRUE(showActive(dlg.GetSafeWidget()));

    QTest::keyClick(dlg.GetDlgItem(kNameEdit)->GetSafeWidget(), Qt::Key_Return);
    // Qt reports the main Return key and the keypad's Enter as different keys, and both have to
    // reach the default button.
    QTest::keyClick(dlg.GetDlgItem(kNameEdit)->GetSafeWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    auto* address = static_cast<IpAddressWidget*>(dlg.GetDlgItem(kAddress)->GetSafeWidget());
    // The key goes to a field inside the address control, so it has to find its way up to the
    // dialog.
    QTest::keyClick(address->field(2), Qt::Key_Return);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"OnOK", "OnOK", "OnOK"}));

    dlg.log.clear();
    QTest::keyClick(dlg.GetDlgItem(kList)->GetSafeWidget(), Qt::Key_Return);
    // The list takes Enter for itself: it sends its notification and OnOK does not run as well.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"NM_RETURN"}));

    dlg.log.clear();
    QWidget* refresh = dlg.GetDlgItem(kRefresh)->GetSafeWidget();
    refresh->setFocus();
    QTest::keyClick(refresh, Qt::Key_Return);
    // A focused push button acts in place of the default button.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"Refresh"}));

    dlg.log.clear();
    dlg.GetDlgItem(kNameEdit)->SetFocus();
    dlg.GetDlgItem(IDOK)->EnableWindow(false);
    QTest::keyClick(dlg.GetDlgItem(kNameEdit)->GetSafeWidget(), Qt::Key_Return);
    // A disabled default button swallows Enter. There is no fallback to OnOK, unlike in a template
    // that has no default button at all.
    EXPECT_TRUE(dlg.log.empty());
    dlg.DestroyWindow();
}

TEST_F(DialogTest, WithoutADefaultButtonEnterRunsOnOK) {
    RoutingDlg dlg(kNoDefaultDlg);
    ASSERT_TRUE(dlg.Create(kNoDefaultDlg));
    ASSERT_TRUE(showActive(dlg.GetSafeWidget()));
    QTest::keyClick(dlg.GetDlgItem(kNoDefaultEdit)->GetSafeWidget(), Qt::Key_Return);
    // The list keeps Enter to itself here too, so the fallback to OnOK comes only after the
    // focused control.
    QTest::keyClick(dlg.GetDlgItem(kList)->GetSafeWidget(), Qt::Key_Return);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"OnOK", "NM_RETURN"}));
    dlg.DestroyWindow();
}

TEST_F(DialogTest, EscAndTheCloseBoxRunOnCancelAndTheDialogDecides) {
    RoutingDlg dlg(kNoDefaultDlg);
    ASSERT_TRUE(dlg.Create(kNoDefaultDlg));
    ASSERT_TRUE(showActive(dlg.GetSafeWidget()));
    QTest::keyClick(dlg.GetDlgItem(kNoDefaultEdit)->GetSafeWidget(), Qt::Key_Escape);
    // Unlike Enter, Esc is not taken by the list and still reaches the dialog.
    QTest::keyClick(dlg.GetDlgItem(kList)->GetSafeWidget(), Qt::Key_Escape);
    dlg.GetSafeWidget()->close();
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"OnCancel", "OnCancel", "OnCancel"}));
    // This OnCancel does not end the dialog, so the window stays.
    EXPECT_TRUE(dlg.GetSafeWidget()->isVisible());
    dlg.DestroyWindow();
}

TEST_F(DialogTest, MnemonicsAnswerAltAndTheLetter) {
    RoutingDlg dlg(kAllControlsDlg);
    ASSERT_TRUE(dlg.Create(kAllControlsDlg));
    ASSERT_TRUE(showActive(dlg.GetSafeWidget()));
    // Starts away from both targets, so the mnemonics have to work while another control has the
    // focus.
    dlg.GetDlgItem(kListBox)->SetFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"Refresh"}));  // at once
    // The static's mnemonic moves the focus to the control after it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(kNameEdit)->GetSafeWidget());
    dlg.DestroyWindow();
}

TEST_F(DialogTest, DataExchangeRoundTripAndBinding) {
    RoutingDlg dlg(kAllControlsDlg);
    // Set before Create, because the exchange that runs during creation copies members into the
    // controls.
    dlg.m_noPrefix = "set by code";
    ASSERT_TRUE(dlg.Create(kAllControlsDlg));
    auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(kNameEdit)->GetSafeWidget());
    EXPECT_EQ(edit->text(), "initial");
    EXPECT_EQ(dlg.GetDlgItem(kNoPrefixText)->GetWindowText().str(), "set by code");
    // Once bound, the id leads to the dialog's own member and not to a separate wrapper object.
    EXPECT_EQ(dlg.GetDlgItem(kNameEdit), &dlg.m_nameEdit);

    edit->setText("typed by the user");
    // True copies from the controls into the members, the opposite way to the exchange at
    // creation.
    EXPECT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.m_name.str(), "typed by the user");

    // A control of the wrong kind stays unbound, and calls on it do nothing.
    EXPECT_FALSE(dlg.m_wrongKind.IsWindow());
    EXPECT_EQ(dlg.m_wrongKind.InsertItem(0, "x"), -1);
    EXPECT_EQ(dlg.m_wrongKind.GetItemCount(), 0);

    dlg.DestroyWindow();
    // Destroying the window also unbinds the members, which outlive it as part of the dialog
    // object.
    EXPECT_FALSE(dlg.m_nameEdit.IsWindow());
    EXPECT_EQ(dlg.GetDlgItem(kNameEdit), nullptr);
}

// Leaves OnOK and OnCancel to the framework, so the tests see its own way of ending a dialog.
// sawDestroy shows that the destroy message arrived through the message map.
class ModalDlg : public CDialog {
  public:
    ModalDlg() : CDialog(kPlainDlg) {}
    CString m_name;
    bool sawDestroy = false;

  protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, kNameEdit, m_name); }
    void OnDestroy() { sawDestroy = true; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ModalDlg, CDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST_F(DialogTest, DoModalReturnsHowTheDialogEnded) {
    UiTestHooks hooks;
    // The answer is given before DoModal, which does not return until the dialog has ended; the
    // function then runs against the open dialog.
    hooks.answerNextModal(kPlainDlg, [](CDialog& d) {
        // OnInitDialog returned true: the first tab stop is the dialog's focus.
        EXPECT_EQ(d.GetSafeWidget()->focusWidget(), d.GetDlgItem(kNameEdit)->GetSafeWidget());
        QTest::keyClicks(d.GetDlgItem(kNameEdit)->GetSafeWidget(), "abc");
        clickDlgButton(d, IDOK);
    });
    ModalDlg first;
    EXPECT_EQ(first.DoModal(), IDOK);
    EXPECT_EQ(first.m_name.str(), "abc");  // the framework's OnOK exchanged the data
    EXPECT_TRUE(first.sawDestroy);

    hooks.answerNextModal(kPlainDlg, [](CDialog& d) {
        QTest::keyClicks(d.GetDlgItem(kNameEdit)->GetSafeWidget(), "abc");
        QTest::keyClick(d.GetDlgItem(kNameEdit)->GetSafeWidget(), Qt::Key_Escape);
    });
    ModalDlg second;
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    // The text was typed, but Cancel skips the exchange, so the member stays empty.
    EXPECT_TRUE(second.m_name.IsEmpty());

    hooks.answerNextModal(kPlainDlg, [](CDialog& d) { d.EndDialog(77); });
    ModalDlg third;
    // The value given to EndDialog comes back unchanged, even when it is no button's id.
    EXPECT_EQ(third.DoModal(), 77);
    EXPECT_TRUE(hooks.unansweredModals().empty());

    // With no answer the dialog does not wait for a user: it is cancelled and noted.
    ModalDlg fourth;
    EXPECT_EQ(fourth.DoModal(), IDCANCEL);
    EXPECT_EQ(hooks.unansweredModals(), std::vector<int>{kPlainDlg});
}

TEST_F(DialogTest, AModalDialogInsideAModalDialog) {
    UiTestHooks hooks;
    INT_PTR inner = 0;
    hooks.answerNextModal(kPlainDlg, [&](CDialog& outer) {
        ModalDlg nested;
        // Runs while the outer dialog is still open, so one modal run sits inside the other.
        inner = nested.DoModal();
        outer.EndDialog(IDOK);
    });
    // Answers are used in the order they were given: the first goes to the outer dialog, this one
    // to the nested dialog. Both have to be in place before the outer DoModal starts.
    hooks.answerNextModal(kPlainDlg, [](CDialog& d) { clickDlgButton(d, IDCANCEL); });
    ModalDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The two results differ, which shows that cancelling the inner dialog did not end the outer
    // one.
    EXPECT_EQ(inner, IDCANCEL);
}

}  // namespace
}  // namespace zelk
