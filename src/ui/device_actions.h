// Configure... and Set IP Address... for one device, on behalf of the main window.
//
// The window hands over its own copy of the device's record when the user chooses an
// action; the action works on that copy to its end, whatever the rows do meanwhile. Every
// wait (the address assignment with its password retry, the probes) runs off the UI
// thread; after half a second a progress dialog says what is awaited, with Cancel.
//
// The Set IP Address dialog closes when OK is pressed; the waits that follow show a progress
// dialog that does not block the window, so the window can be used (and closed) meanwhile.
// Closing the program during a wait: the wait in progress returns at once when the event
// loops are told to end, and no more boxes follow. Its thread is detached and may still
// hold g_deviceLock or sit in a socket wait, so the program ends without running static
// destructors (settings flushed, then _Exit). Do not destroy this object while an action
// runs (busy()): the action's own frames still use it.
//
// Threads: UI thread only. The waits report back through the ticket the UI thread polls.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "net/address_assignment.h"
#include "protocol/device_record.h"
#include "registry/device_list.h"

class QLocale;
class QTranslator;
class QWidget;

namespace zelk {

class DeviceActions : public QObject {
    Q_OBJECT

  public:
    // window: the owner of the dialogs and message boxes.
    explicit DeviceActions(QWidget* window, QObject* parent = nullptr);
    ~DeviceActions() override;

    // The devices the window lists (shared with its rows, not copied), for the Set IP
    // Address dialog's notes (an address another listed device already has).
    void setListedDevices(DeviceSnapshot devices);

    // Each returns when the action is over (dialogs and waits run their own event loops,
    // in which the window keeps handling events). One action at a time: a call while one
    // runs is ignored.
    void configure(const DeviceRecord& device);
    void setIpAddress(const DeviceRecord& device);
    // Several devices at once, in the order given (the window's shown order): Set IP
    // Addresses of N Devices, then each device in turn and one search to verify them all.
    void setIpAddresses(const std::vector<DeviceRecord>& devices);
    // Undo of a change from the history: the Set IP Address dialog for the device, filled
    // with the settings before that change (earlier: its mac, ip, mask and gateway).
    void undoChange(const DeviceRecord& device, const AddressSettings& earlier);
    bool busy() const;

    // The user's label of a device, for the bulk preview and results; none: empty labels.
    void setLabelLookup(std::function<QString(const MacAddress&)> labelOf);

  signals:
    // The device took new settings and the device list was emptied for a new search
    // (clearDeviceList): the window shows its searching state until the pass ends.
    void searchRestarted();
    // An action began (true) or ended (false): the window may disable its action buttons.
    void busyChanged(bool busy);

  private:
    struct Impl;
    Impl* m_impl;
};

// Installs the German (or other) texts of the actions' dialogs and boxes for the locale,
// from the library's resources: the translator installed (owned by the application), or null
// when there are none for it. UI thread, once at start.
QTranslator* loadDeviceActionsTranslation(const QLocale& locale);

}  // namespace zelk
