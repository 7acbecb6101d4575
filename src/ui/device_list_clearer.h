// Refresh's clearDeviceList, run off the UI thread: a discovery pass holds g_deviceLock for
// as long as replies keep coming, and an address assignment for up to 20 seconds, and the
// window must not wait for either. The helper thread tries the lock every few milliseconds
// until it gets it or is cancelled, so Cancel ends the wait at once.
//
// Threads: start and cancel on the UI thread; the result comes back to it as a queued
// signal. The destructor cancels and joins.
#pragma once

#include <QObject>
#include <atomic>
#include <memory>
#include <thread>

#include "net/cancel_flag.h"

namespace zelk {

class DeviceListClearer : public QObject {
    Q_OBJECT

  public:
    explicit DeviceListClearer(QObject* parent = nullptr);
    ~DeviceListClearer() override;

    // Ignored while a clear is under way.
    void start();
    void cancel();
    bool running() const { return m_thread.joinable(); }

  signals:
    // The list was emptied and a new pass asked for.
    void cleared();
    void cancelled();

  private:
    // Queued by name from the helper thread (Qt makes and frees the call's event itself).
    Q_INVOKABLE void finish();

    std::thread m_thread;
    std::shared_ptr<CancelFlag> m_cancel;
    std::atomic<bool> m_cleared{false};
};

}  // namespace zelk
