#include "platform/qt_ui_bridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <cstdio>
#include <string>

#include "platform/message_box.h"
#include "platform/win_app.h"
#include "platform/wnd.h"

namespace zelk {

bool runOnUiThread(const std::function<void()>& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    if (QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    // Runs in whichever loop the UI thread is in, a modal dialog's included.
    return QMetaObject::invokeMethod(
        app, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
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
