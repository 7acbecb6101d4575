/*
 * Checks the four-field address control through real key events and through its packed-value
 * calls. The typing test creates a dialog, makes it active, tabs into the control, sends one key
 * at a time to the focused field and then reads the octets back with the count of filled fields.
 * The second test sets, reads and clears the address from code, without needing the focus.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <array>
#include <string>

#include "gui_test_support.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/ip_address_widget.h"

namespace zelk {
namespace {

using namespace test;

class AddressDlg : public CDialog {
  public:
    AddressDlg() : CDialog(kAllControlsDlg) {}
    CIPAddressCtrl m_address;

  protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kAddress, m_address); }
};

struct TypingCase {
    const char* name;
    DWORD initial;     // 0: blank
    const char* keys;  // '<' is Backspace
    // A blank field is expected to read as 0, so filled is what tells a blank from a typed 0.
    std::array<int, 4> fields;
    int filled;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TypingCase& c, std::ostream* os) {
    *os << c.name;
}

// Typing goes to whichever field has the focus, as a user's typing does.
void type(const char* keys) {
    // The focus is looked up again for each key because a dot, a third digit or a Backspace can
    // move it to another field. A failed assertion here leaves only this function; the calling
    // test goes on to its own checks.
    for (const char* k = keys; *k; ++k) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        if (*k == '<')
            QTest::keyClick(target, Qt::Key_Backspace);
        else
            QTest::keyClick(target, *k);
    }
}

class IpAddressTyping : public ::testing::TestWithParam<TypingCase> {
  protected:
    void SetUp() override { registerTestTemplates(); }
};

TEST_P(IpAddressTyping, FillsTheFieldsAsUsersExpect) {
    const TypingCase& c = GetParam();
    AddressDlg dlg;
    ASSERT_TRUE(dlg.Create(kAllControlsDlg));
    ASSERT_TRUE(showActive(dlg.GetSafeWidget()));
    // Blank has to be left alone: SetAddress(0) would fill all four fields with 0 and the counts
    // would be wrong.
    if (c.initial) dlg.m_address.SetAddress(c.initial);
    // Tab into the control: the first field, its text selected.
    dlg.GetDlgItem(kNameEdit)->SetFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* ip = static_cast<IpAddressWidget*>(dlg.m_address.GetSafeWidget());
    ASSERT_EQ(QApplication::focusWidget(), ip->field(0));
    type(c.keys);

    BYTE f[4];
    EXPECT_EQ(dlg.m_address.GetAddress(f[0], f[1], f[2], f[3]), c.filled);
    EXPECT_EQ((std::array<int, 4>{f[0], f[1], f[2], f[3]}), c.fields);
    dlg.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(
    KeySequences, IpAddressTyping,
    ::testing::Values(TypingCase{"DottedAddress", 0, "192.168.1.20", {192, 168, 1, 20}, 4},
                      TypingCase{"ShortFields", 0, "10.0.0.1", {10, 0, 0, 1}, 4},
                      TypingCase{"AllTheWayUp", 0, "255.255.255.255", {255, 255, 255, 255}, 4},
                      TypingCase{"ThirdDigitMovesOn", 0, "1921681", {192, 168, 1, 0}, 3},
                      TypingCase{"DotInAnEmptyFieldStays", 0, "1..2", {1, 2, 0, 0}, 2},
                      TypingCase{"AboveTwoFiftyFiveIsNotTaken", 0, "256.1", {25, 1, 0, 0}, 2},
                      TypingCase{"LastFieldKeepsItsLimit", 0, "1.2.3.456", {1, 2, 3, 45}, 4},
                      TypingCase{"LettersAreNotTaken", 0, "1a2x.3", {12, 3, 0, 0}, 2},
                      TypingCase{"BackspaceStepsBack", 0, "12.3<<<", {1, 0, 0, 0}, 1},
                      TypingCase{"SelectedTextIsReplaced", 0x01020304, "9.8", {9, 8, 3, 4}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IpAddressCtrl, SetGetBlankAndClear) {
    registerTestTemplates();
    AddressDlg dlg;
    ASSERT_TRUE(dlg.Create(kAllControlsDlg));
    EXPECT_TRUE(dlg.m_address.IsBlank());
    // Starts at 1 so that the 0 expected below proves that the call wrote to it.
    DWORD packed = 1;
    EXPECT_EQ(dlg.m_address.GetAddress(packed), 0);
    EXPECT_EQ(packed, 0u);  // blank fields read as 0

    dlg.m_address.SetAddress(0xC0A80114);  // first octet in the most significant byte
    auto* ip = static_cast<IpAddressWidget*>(dlg.m_address.GetSafeWidget());
    EXPECT_EQ(ip->field(0)->text(), "192");
    EXPECT_EQ(ip->field(3)->text(), "20");
    EXPECT_EQ(dlg.m_address.GetAddress(packed), 4);
    EXPECT_EQ(packed, 0xC0A80114u);

    dlg.m_address.SetAddress(0);  // zero is a value like any other
    EXPECT_FALSE(dlg.m_address.IsBlank());
    EXPECT_EQ(ip->field(1)->text(), "0");

    dlg.m_address.ClearAddress();
    EXPECT_TRUE(dlg.m_address.IsBlank());
    ip->field(2)->setText("7");
    // The whole text is refused, whereas the same digits typed singly would leave 30. The count of
    // 1 below confirms that only field 2 is filled.
    ip->field(3)->insert("300");  // pasted text obeys the same limit as typing
    EXPECT_EQ(ip->field(3)->text(), "");
    BYTE f[4];
    EXPECT_EQ(dlg.m_address.GetAddress(f[0], f[1], f[2], f[3]), 1);
    EXPECT_EQ(f[2], 7);
    dlg.DestroyWindow();
}

}  // namespace
}  // namespace zelk
