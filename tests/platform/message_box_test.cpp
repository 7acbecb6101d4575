/*
 * Checks message boxes, the wait cursor and URL opening without a user or a browser. A UiTestHooks
 * object stands in for both: answers are queued before the call that shows a box, and its records
 * of boxes and URLs are read afterwards. What belongs to the live QMessageBox has to be captured
 * inside the answer callback.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>

#include "gui_test_support.h"
#include "platform/dialog.h"
#include "platform/shell_execute.h"
#include "platform/test_hooks.h"
#include "platform/wait_cursor.h"
#include "platform/win_app.h"

namespace zelk {
namespace {

using namespace test;

struct Shown {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool hasOwner = false;
};

// Copies the values out while the box is alive, so that they can be checked after MessageBox has
// returned and the record's box pointer is null.
Shown look(const MessageBoxRecord& r) {
    return {r.box->text(),
            r.box->textFormat(),
            r.box->windowTitle(),
            r.box->icon(),
            static_cast<int>(r.box->buttons().size()),
            r.box->parentWidget() != nullptr};
}

TEST(MessageBox, TextIsAlwaysPlainAndTheStyleChoosesIconAndButtons) {
    registerTestTemplates();
    CDialog owner(kNoDefaultDlg);
    ASSERT_TRUE(owner.Create(kNoDefaultDlg));
    UiTestHooks hooks;
    Shown first, second;
    // Answers are used in the order they were queued, one for each box, so both can be set up
    // before the first box appears.
    hooks.answerNextBox([&](const MessageBoxRecord& r) {
        first = look(r);
        return IDOK;
    });
    hooks.answerNextBox([&](const MessageBoxRecord& r) {
        second = look(r);
        return IDOK;
    });
    // The tags and the %s must come out unchanged: the text is neither rich text nor a format
    // string.
    EXPECT_EQ(MessageBox(&owner, "<b>x</b> %s\nline two", "Zelk Node Setup", MB_OK), IDOK);
    EXPECT_EQ(owner.MessageBox("Careful.", "Warning", MB_OK | MB_ICONEXCLAMATION), IDOK);

    EXPECT_EQ(first.text, "<b>x</b> %s\nline two");
    EXPECT_EQ(first.format, Qt::PlainText);
    EXPECT_EQ(first.title, "Zelk Node Setup");
    EXPECT_EQ(first.icon, QMessageBox::NoIcon);
    EXPECT_EQ(first.buttons, 1);
    EXPECT_TRUE(first.hasOwner);
    EXPECT_EQ(second.icon, QMessageBox::Warning);

    ASSERT_EQ(hooks.boxes().size(), 2u);
    EXPECT_EQ(hooks.boxes()[0].owner, &owner);
    EXPECT_EQ(hooks.boxes()[0].caption, "Zelk Node Setup");
    EXPECT_EQ(hooks.boxes()[1].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(hooks.boxes()[1].box, nullptr);  // only live inside the answer
    owner.DestroyWindow();
}

TEST(MessageBox, AfxMessageBoxIsCaptionedWithTheApplicationName) {
    CWinApp app("zelk-box-test");
    UiTestHooks hooks;
    // A fixed result is enough here, because caption and text stay in the record after the box has
    // closed.
    hooks.answerNextBox(IDOK);
    AfxMessageBox("Windows sockets initialization failed.", MB_OK | MB_ICONEXCLAMATION);
    ASSERT_EQ(hooks.boxes().size(), 1u);
    EXPECT_EQ(hooks.boxes()[0].caption, "zelk-box-test");
    EXPECT_EQ(hooks.boxes()[0].text, "Windows sockets initialization failed.");
}

TEST(WaitCursor, NestsAndGivesWayToBoxes) {
    // The depth is shared by the whole process, so a test that left a wait cursor on would upset
    // the counts below.
    ASSERT_EQ(waitCursorDepth(), 0);
    BeginWaitCursor();
    BeginWaitCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The first end only lowers the depth from 2 to 1; the cursor must stay until the second one.
    EndWaitCursor();
    EXPECT_EQ(waitCursorDepth(), 1);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);

    UiTestHooks hooks;
    // Starts as the wait cursor, so the check for an arrow fails if the answer never runs.
    Qt::CursorShape overBox = Qt::WaitCursor;
    hooks.answerNextBox([&](const MessageBoxRecord&) {
        overBox = QGuiApplication::overrideCursor()->shape();
        return IDOK;
    });
    MessageBox(nullptr, "The device is not responding.", "Zelk Node Setup", MB_OK);
    EXPECT_EQ(overBox, Qt::ArrowCursor);
    // Closing the box brings the wait cursor back, since one BeginWaitCursor is still open.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

    EndWaitCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EndWaitCursor();  // one too many does nothing
    EXPECT_EQ(waitCursorDepth(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ShellExecuteOpen, RecordsTheUrlAndReportsTheOutcome) {
    UiTestHooks hooks;
    // As with the Windows ShellExecute, a result above 32 means success and anything up to 32 is
    // an error.
    EXPECT_GT(ShellExecuteOpen(nullptr, "http://127.0.0.5"), 32);
    hooks.setUrlOpenResult(false);
    // A failed attempt is recorded too, so both URLs are expected in the list below.
    EXPECT_LE(ShellExecuteOpen(nullptr, "http://127.0.0.6"), 32);
    EXPECT_EQ(hooks.openedUrls(),
              (std::vector<std::string>{"http://127.0.0.5", "http://127.0.0.6"}));
    EXPECT_LE(ShellExecuteOpen(nullptr, ""), 32);
}

}  // namespace
}  // namespace zelk
