/*
 * Checks that messages posted to a window wait in a queue and reach its handlers in posting order,
 * on the UI thread, as soon as some event loop runs there: processEvents, a modal dialog's loop or
 * a message box's. The fixture creates a receiver whose handlers log a text and the thread they
 * ran on; a test posts, lets a loop run and compares the log. The last two tests drive the bridge
 * through which a worker thread has boxes and dialogs run on the UI thread and waits for them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gui_test_support.h"
#include "platform/dialog.h"
#include "platform/message_box.h"
#include "platform/qt_ui_bridge.h"
#include "platform/test_hooks.h"

namespace zelk {
namespace {

using namespace test;

// Both ids are run-time values, so the message map below binds them with ON_REGISTERED_MESSAGE
// instead of as constants.
const unsigned kUpdate = registerWindowMessage("PlatformTestUpdate");
const unsigned kFinished = registerWindowMessage("PlatformTestFinished");

class Receiver : public CDialog {
  public:
    Receiver() : CDialog(kNoDefaultDlg) {}
    std::vector<std::string> log;
    // Runs parallel to log: entry i tells whether the message logged at index i was handled on the
    // application object's thread.
    std::vector<bool> onUiThread;

  protected:
    LRESULT OnUpdate(WPARAM w, LPARAM) { return note("update " + std::to_string(w)); }
    LRESULT OnFinished(WPARAM w, LPARAM) { return note("finished " + std::to_string(w)); }
    // Both handlers end here, so log and onUiThread grow together and stay in step.
    LRESULT note(std::string what) {
        log.push_back(std::move(what));
        onUiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Receiver, CDialog)
ON_REGISTERED_MESSAGE(kUpdate, &Receiver::OnUpdate)
ON_REGISTERED_MESSAGE(kFinished, &Receiver::OnFinished)
END_MESSAGE_MAP()

class PostedMessageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerTestTemplates();
        ASSERT_TRUE(receiver.Create(kNoDefaultDlg));
    }
    // Also runs after the test that has already destroyed the window, so here DestroyWindow is
    // called a second time on the same receiver.
    void TearDown() override { receiver.DestroyWindow(); }
    void postThree() {
        // Mixes the two ids and the free and member forms of PostMessage, so the order has to hold
        // across both. The numbers 1 to 3 end up in the logged texts.
        ASSERT_TRUE(PostMessage(&receiver, kUpdate, 1));
        ASSERT_TRUE(PostMessage(&receiver, kFinished, 2));
        ASSERT_TRUE(receiver.PostMessage(kUpdate, 3));
    }
    const std::vector<std::string> three{"update 1", "finished 2", "update 3"};
    Receiver receiver;
};

TEST_F(PostedMessageTest, DeliveredLaterInOrder) {
    postThree();
    // Still empty because posting must not call the handler directly, as sending would.
    EXPECT_TRUE(receiver.log.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.log, three);
}

TEST_F(PostedMessageTest, DeliveredWhileAModalDialogRuns) {
    UiTestHooks hooks;
    std::vector<std::string> seenInside;
    hooks.answerNextModal(kPlainDlg, [&](CDialog& d) {
        // Copied before EndDialog, so the messages must have arrived while the dialog was open.
        // Reading the log after DoModal would also accept a later delivery.
        seenInside = receiver.log;
        d.EndDialog(IDOK);
    });
    postThree();
    CDialog modal(kPlainDlg, &receiver);
    EXPECT_EQ(modal.DoModal(), IDOK);
    EXPECT_EQ(seenInside, three);
}

TEST_F(PostedMessageTest, DeliveredWhileAMessageBoxRuns) {
    UiTestHooks hooks;
    std::vector<std::string> seenInside;
    hooks.answerNextBox([&](const MessageBoxRecord&) {
        seenInside = receiver.log;
        return IDOK;
    });
    postThree();
    MessageBox(&receiver, "text", "caption", MB_OK);
    EXPECT_EQ(seenInside, three);
}

TEST_F(PostedMessageTest, FromAnotherThreadInOrderOnTheUiThread) {
    std::thread worker([this] {
        // Even numbers go out as updates and odd ones as finished, so 3 must be logged as
        // "finished 3".
        for (WPARAM i = 0; i < 100; ++i) PostMessage(&receiver, i % 2 ? kFinished : kUpdate, i);
    });
    // Joined before any event is processed, so all 100 messages are queued by the time the first
    // one is handled.
    worker.join();
    QCoreApplication::processEvents();
    // Asserted, not just expected, because the loop below indexes both vectors up to 99.
    ASSERT_EQ(receiver.log.size(), 100u);
    for (std::size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(receiver.log[i], (i % 2 ? "finished " : "update ") + std::to_string(i));
        EXPECT_TRUE(receiver.onUiThread[i]);
    }
}

TEST_F(PostedMessageTest, AMessageToADestroyedWindowHasNoEffect) {
    postThree();
    receiver.DestroyWindow();
    // Posting to the destroyed window reports failure, and the three messages queued before must
    // be dropped too.
    EXPECT_FALSE(PostMessage(&receiver, kUpdate, 4));
    QCoreApplication::processEvents();
    // processEvents leaves objects awaiting deferred deletion alone, so they are deleted
    // explicitly here; the log has to stay empty through that as well.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(receiver.log.empty());
}

// The worker's requests run on the UI thread while the worker waits for them.
TEST_F(PostedMessageTest, BridgeRunsBoxesAndTheAdapterDialogOnTheUiThread) {
    UiTestHooks hooks;
    QtUiBridge bridge;
    bridge.setMainWindow(&receiver);
    // Set by the worker and read by the UI thread, hence atomic. As long as a bridge call blocks
    // the worker it is false, which is what the two callbacks record.
    std::atomic<bool> workerReturned{false};
    bool boxOnUiThread = false, workerWaitedForBox = false;
    bool dialogOnUiThread = false, workerWaitedForDialog = false;
    hooks.answerNextBox([&](const MessageBoxRecord& box) {
        boxOnUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        workerWaitedForBox = !workerReturned;
        // The box has no owner even though the bridge was given a main window.
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.text, "Could not bind.");
        return IDOK;
    });
    hooks.answerNextModal(kPlainDlg, [&](CDialog& d) {
        dialogOnUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        workerWaitedForDialog = !workerReturned;
        d.EndDialog(IDOK);
    });
    bridge.setAdapterDialogRunner([] {
        // The dialog is created inside the runner, so it belongs to whichever thread the bridge
        // calls the runner on.
        CDialog adapters(kPlainDlg);
        adapters.DoModal();
    });

    std::thread worker([&] {
        bridge.postMessage(kUpdate);
        bridge.runAdapterDialog();
        bridge.showErrorBox("Could not bind.", "Error");
        bridge.postMessage(kFinished);
        workerReturned = true;
    });
    while (!workerReturned) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Joining is possible only after the loop above: a UI thread blocked here during a bridge call
    // would leave both threads waiting for each other.
    worker.join();
    // The last message is posted just before the flag is set, so the loop may end with it still
    // queued; this call delivers it.
    QCoreApplication::processEvents();

    EXPECT_TRUE(boxOnUiThread);
    EXPECT_TRUE(workerWaitedForBox);
    EXPECT_TRUE(dialogOnUiThread);
    EXPECT_TRUE(workerWaitedForDialog);
    EXPECT_EQ(hooks.boxes().size(), 1u);
    // The bridge posts an id without a parameter, so both handlers see 0.
    EXPECT_EQ(receiver.log, (std::vector<std::string>{"update 0", "finished 0"}));
}

TEST_F(PostedMessageTest, BridgeCalledOnTheUiThreadRunsDirectly) {
    UiTestHooks hooks;
    QtUiBridge bridge;
    int runs = 0;
    bridge.setAdapterDialogRunner([&] { ++runs; });
    // No events are processed in this test, so a count of 1 shows that the runner was called
    // directly and not queued.
    bridge.runAdapterDialog();
    bridge.showErrorBox("text", "Error");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(hooks.boxes().size(), 1u);
}

}  // namespace
}  // namespace zelk
