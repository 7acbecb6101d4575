#include "ui_test_support.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "registry/device_list.h"

namespace zelk::test {

DeviceRecord makeDevice(std::uint8_t macLast, const char* ip, const char* name,
                        std::uint8_t modelCode) {
    DeviceRecord record{};
    std::copy(kMagic.begin(), kMagic.end(), record.magic.begin());
    record.messageType = 2;
    record.mac = {0x02, 0x5A, 0x00, 0x00, 0x00, macLast};
    record.modelCode = modelCode;
    record.ip = inet_addr(ip);
    std::snprintf(record.name, sizeof record.name, "%s", name);
    record.mask = inet_addr("255.0.0.0");
    return record;
}

std::string macText(std::uint8_t macLast) {
    char text[kMacTextSize];
    return formatMac({0x02, 0x5A, 0x00, 0x00, 0x00, macLast}, text);
}

void emptyDeviceList() {
    std::lock_guard lock(g_deviceLock);
    g_deviceList.clear();
}

ListViewWidget& listOf(CMainDlg& dialog) {
    return *static_cast<ListViewWidget*>(dialog.m_listCtrl.GetSafeWidget());
}

std::vector<Row> rowsOf(CMainDlg& dialog) {
    std::vector<Row> rows;
    ListViewWidget& list = listOf(dialog);
    for (int i = 0; i < list.itemCount(); ++i) {
        auto text = [&](int column) { return list.itemText(i, column).toStdString(); };
        rows.push_back({text(0), text(1), text(2), text(3),
                        list.listModel().rows[static_cast<std::size_t>(i)]->image,
                        (list.itemState(i, LVIS_SELECTED) & LVIS_SELECTED) != 0});
    }
    return rows;
}

std::vector<std::string> macColumn(CMainDlg& dialog) {
    std::vector<std::string> macs;
    for (const Row& row : rowsOf(dialog)) macs.push_back(row.mac);
    return macs;
}

void clickHeader(CMainDlg& dialog, int column) {
    QHeaderView* header = listOf(dialog).header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
}

void clickRow(CMainDlg& dialog, int row) {
    ListViewWidget& list = listOf(dialog);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.listModel().index(row, 1)).center());
}

QWidget* controlWidget(CDialog& dialog, int id) {
    CWnd* control = dialog.GetDlgItem(id);
    return control ? control->GetSafeWidget() : nullptr;
}

void clickButton(CMainDlg& dialog, int id) {
    auto* button = qobject_cast<QPushButton*>(controlWidget(dialog, id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
}

void drainEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

int runMessageLoopToItsEnd() {
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(-99); });
    fallback.start(2000);
    return QCoreApplication::exec();
}

bool activate(QWidget* window) {
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window, 5000);
}

}  // namespace zelk::test
