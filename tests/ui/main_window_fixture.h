// A main window of the test's own, without the program around it: passes are delivered by
// hand, and the device actions it asks for are recorded (by MAC) instead of run.
// MainWindowTest shows it and counts the device list's refresh signals.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "protocol/device_record.h"
#include "registry/device_list.h"
#include "ui/discovery_bridge.h"
#include "ui/main_window.h"
#include "ui_test_support.h"

namespace zelk::test {

class MainWindowFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        emptyDeviceList();
        m_window = std::make_unique<MainWindow>();
        m_window->setCloseHandler([this] { ++m_closes; });
        QObject::connect(m_window.get(), &MainWindow::configureRequested,
                         [this](const DeviceRecord& d) { m_configured.push_back(mac(d)); });
        QObject::connect(m_window.get(), &MainWindow::setIpAddressRequested,
                         [this](const DeviceRecord& d) { m_addressed.push_back(mac(d)); });
    }
    void TearDown() override {
        discoveryBridge().setWindow(nullptr);
        m_window.reset();
        drainEvents();
        emptyDeviceList();
    }

    static std::string mac(const DeviceRecord& device) {
        char text[kMacTextSize];
        return formatMac(device.mac, text);
    }
    // The menu's entry with this text, else null.
    static QAction* entry(QMenu* menu, const char* text) {
        for (QAction* action : menu->actions())
            if (action->text() == QString::fromUtf8(text)) return action;
        return nullptr;
    }

    std::unique_ptr<MainWindow> m_window;
    std::vector<std::string> m_configured, m_addressed;  // the devices' MACs, in order
    int m_closes = 0;
};

inline std::atomic<int> g_refreshSignals{0};
inline void countRefresh() {
    ++g_refreshSignals;
}

class MainWindowTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        setRefreshSignal(&countRefresh);
        g_refreshSignals = 0;
        MainWindowFixture::SetUp();
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        setRefreshSignal(nullptr);
    }

    bool enabled(const char* name) { return button(*m_window, name)->isEnabled(); }
};

}  // namespace zelk::test
