// TEMPORARY: stands in for the device actions (Configure..., Set IP Address...) until their
// implementation with its dialogs and waits is merged; it does nothing but say so. Delete
// this file then.
#include <QDebug>
#include <utility>

#include "ui/device_actions.h"

namespace zelk {

struct DeviceActions::Impl {
    std::vector<DeviceRecord> devices;
};

DeviceActions::DeviceActions(QWidget*, QObject* parent) : QObject(parent), m_impl(new Impl) {}

DeviceActions::~DeviceActions() {
    delete m_impl;
}

void DeviceActions::setListedDevices(std::vector<DeviceRecord> devices) {
    m_impl->devices = std::move(devices);
}

void DeviceActions::configure(const DeviceRecord&) {
    qWarning("Configure is not part of this build yet");
}

void DeviceActions::setIpAddress(const DeviceRecord&) {
    qWarning("Set IP Address is not part of this build yet");
}

bool DeviceActions::busy() const {
    return false;
}

}  // namespace zelk
