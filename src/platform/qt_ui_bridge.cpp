#include "platform/qt_ui_bridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/message_box.h"
#include "platform/win_app.h"
#include "platform/wnd.h"

namespace zelk {

namespace {
// Calls handed to the UI thread. A lock of our own rather than a blocking queued call,
// so every hand-over is one that the thread sanitizer can see (Qt is not built with it).
std::mutex g_callLock;
std::condition_variable g_callDone;

struct Call {
    const std::function<void()>* fn;
    bool done = false;
};
}  // namespace

bool runOnUiThread(const std::function<void()>& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    if (QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    Call call{&fn};
    std::unique_lock lock(g_callLock);
    // Runs in whichever loop the UI thread is in, a modal dialog's included.
    bool queued = QMetaObject::invokeMethod(
        app,
        [&call] {
            std::unique_lock uiLock(g_callLock);  // first: the call was queued under it
            const std::function<void()>* work = call.fn;
            uiLock.unlock();
            (*work)();
            uiLock.lock();
            call.done = true;
            g_callDone.notify_all();
        },
        Qt::QueuedConnection);
    if (!queued) return false;
    g_callDone.wait(lock, [&call] { return call.done; });
    return true;
}

void QtUiBridge::setAdapterDialogRunner(std::function<void()> runner) {
    std::lock_guard guard(m_runnerLock);
    m_adapterDialogRunner = std::move(runner);
}

void QtUiBridge::postMessage(unsigned message) {
    PostMessage(m_mainWindow.load(), message, 0, 0);
}

void QtUiBridge::showErrorBox(std::string_view text, std::string_view caption) {
    std::string t(text), c(caption);
    if (!runOnUiThread([&] { MessageBox(nullptr, t.c_str(), c.c_str(), MB_OK); }))
        std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
}

void QtUiBridge::runAdapterDialog() {
    std::function<void()> runner;
    {
        std::lock_guard guard(m_runnerLock);
        runner = m_adapterDialogRunner;
    }
    if (runner) runOnUiThread(runner);
}

void QtUiBridge::exitProcess(int code) {
    AfxEndProcess(code);
}

}  // namespace zelk
