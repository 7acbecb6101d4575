#include "ui/discovery_bridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <string>

#include "net/discovery_pass.h"
#include "net/discovery_worker.h"
#include "registry/device_list.h"
#include "ui/adapter_dialog.h"
#include "ui/device_list_clearer.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/program.h"

namespace zelk {

namespace {
// Calls handed to the UI thread. A lock of our own rather than a blocking queued call, so
// that every hand-over is one the thread sanitizer can see (Qt is not built with it).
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
    const bool queued = QMetaObject::invokeMethod(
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

DiscoveryBridge& discoveryBridge() {
    static auto* bridge = new DiscoveryBridge;
    return *bridge;
}

BridgeReceiver::BridgeReceiver(DiscoveryBridge& bridge, MainWindow& window)
    : QObject(&window), m_bridge(bridge), m_window(window) {}

void BridgeReceiver::takeUpdate() {
    // Too soon after the last one: delivered later instead. The bridge's flag stays set
    // meanwhile, so the worker queues nothing more and the pass posts nothing more.
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextUpdate) {
        QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(m_nextUpdate - now), this,
                           &BridgeReceiver::takeUpdate);
        return;
    }
    m_nextUpdate = now + kUpdateDiscoverySpacing;
    m_bridge.deliverUpdate(m_window);
}

void BridgeReceiver::takePassResult() {
    m_bridge.deliverPassResult(m_window);
}

void DiscoveryBridge::setWindow(MainWindow* window) {
    // The receiver goes with its window; a call queued to it before then is dropped by Qt.
    // Under the lock a post either reached the old receiver before or reaches the new one:
    // the old window may be deleted as soon as this returns.
    std::lock_guard lock(m_receiverLock);
    BridgeReceiver* receiver = window ? new BridgeReceiver(*this, *window) : nullptr;
    m_receiver.store(receiver);
    m_window.store(window);
    // An update queued to the old receiver (or waiting on its timer) went with it: left
    // set, no later post would ever reach the new window.
    m_updateQueued.store(false);
    // A pass's result queued to the old window is shown by the new one.
    bool resultWaits = false;
    {
        std::lock_guard resultLock(m_resultLock);
        resultWaits = m_result != nullptr;
    }
    if (receiver && resultWaits)
        QMetaObject::invokeMethod(receiver, "takePassResult", Qt::QueuedConnection);
}

PassResult DiscoveryBridge::shareDeviceList() {
    PassResult result;
    std::lock_guard lock(g_deviceLock);
    result.devices = g_deviceList.share();
    result.clears = deviceListClears();
    return result;
}

void DiscoveryBridge::postMessage(unsigned message) {
    if (!m_receiver.load()) return;
    if (message == UpdateDiscovery) {
        // One queued at a time: a pass of many replies costs the UI thread one call per
        // moment it is free, not one per reply.
        std::lock_guard lock(m_receiverLock);
        BridgeReceiver* receiver = m_receiver.load();
        if (!receiver || m_updateQueued.exchange(true)) return;
        QMetaObject::invokeMethod(receiver, "takeUpdate", Qt::QueuedConnection);
    } else if (message == FinishedDiscovery) {
        auto result = std::make_unique<PassResult>(shareDeviceList());
        WorkerPassEnd passEnd = lastWorkerPassEnd();  // set before the worker posted
        result->stats = std::move(passEnd.stats);
        result->adapterChangeFailure = std::move(passEnd.adapterChangeFailure);
        result->replyPortFailure = std::move(passEnd.replyPortFailure);
        {
            std::lock_guard lock(m_resultLock);
            // The result it replaces is never shown: its failure must not go with it.
            if (m_result && !result->adapterChangeFailure)
                result->adapterChangeFailure = std::move(m_result->adapterChangeFailure);
            m_result = std::move(result);
        }
        std::lock_guard lock(m_receiverLock);
        if (BridgeReceiver* receiver = m_receiver.load())
            QMetaObject::invokeMethod(receiver, "takePassResult", Qt::QueuedConnection);
    }
}

void DiscoveryBridge::deliverUpdate(MainWindow& window) {
    // Before the window reads anything: a reply stored meanwhile queues another.
    m_updateQueued.store(false);
    window.handleUpdateDiscovery();
}

void DiscoveryBridge::deliverPassResult(MainWindow& window) {
    std::unique_ptr<PassResult> result;
    {
        std::lock_guard lock(m_resultLock);
        result = std::move(m_result);
    }
    // Null when a later call already delivered the newer result this one was queued for.
    if (result) window.showPassResult(*result);
}

void DiscoveryBridge::showErrorBox(std::string_view text, std::string_view caption) {
    const QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QString c = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
    if (!runOnUiThread([&] { showMessage(nullptr, t, c); }))
        std::fprintf(stderr, "%s: %s\n", c.toLocal8Bit().constData(), t.toLocal8Bit().constData());
}

void DiscoveryBridge::runAdapterDialog() {
    runOnUiThread([this] { chooseAdapterAtStart(m_window.load()); });
}

void DiscoveryBridge::exitProcess(int code) {
    endProcess(code);
}

}  // namespace zelk
