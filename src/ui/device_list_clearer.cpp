#include "ui/device_list_clearer.h"

#include <QMetaObject>
#include <chrono>

#include "registry/device_list.h"

namespace zelk {
namespace {

constexpr auto kLockRetry = std::chrono::milliseconds(5);

}  // namespace

DeviceListClearer::DeviceListClearer(QObject* parent) : QObject(parent) {}

DeviceListClearer::~DeviceListClearer() {
    if (m_cancel) m_cancel->cancel();
    if (m_thread.joinable()) m_thread.join();
}

void DeviceListClearer::start() {
    if (m_thread.joinable()) return;
    m_cancel = std::make_shared<CancelFlag>();
    m_cleared.store(false);
    m_thread = std::thread([this, cancel = m_cancel] {
        while (!cancel->cancelled()) {
            if (g_deviceLock.try_lock()) {
                // clearDeviceList takes the (recursive) lock again and signals the worker,
                // which starts its pass as soon as the lock is released below.
                clearDeviceList();
                m_cleared.store(true);
                g_deviceLock.unlock();
                break;
            }
            std::this_thread::sleep_for(kLockRetry);
        }
        QMetaObject::invokeMethod(this, "finish", Qt::QueuedConnection);
    });
}

void DeviceListClearer::cancel() {
    if (m_cancel) m_cancel->cancel();
}

void DeviceListClearer::finish() {
    // The thread has posted its last act; the join is immediate.
    if (m_thread.joinable()) m_thread.join();
    if (m_cleared.load())
        emit cleared();
    else
        emit cancelled();
}

}  // namespace zelk
