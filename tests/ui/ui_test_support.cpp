/*
 * Gives GUI tests their device data, a readable copy of the window's rows, simulated clicks and a
 * way to answer modal dialogs. Helpers that touch the device list directly take g_deviceLock for
 * the access. Row numbers are those of the filtered view, and are mapped back where the source
 * model is needed. ModalAnswer works by timers that fire inside the modal's own event loop, so it
 * must be constructed before the call that opens the modal.
 */
#include "ui_test_support.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "registry/device_list.h"
#include "ui/device_list_clearer.h"
#include "ui/discovery_bridge.h"

namespace zelk::test {

std::string macText(unsigned number) {
    char text[kMacTextSize];
    return formatMac(testMac(number), text);
}

nlohmann::json devicesBehind(int adapter) {
    nlohmann::json devices = nlohmann::json::array();
    for (int i = 1; i <= 2; ++i) {
        char mac[18];
        std::snprintf(mac, sizeof mac, "02:5A:00:00:0%d:%02X", adapter, i);
        devices.push_back({{"mac", mac},
                           {"ip", "127." + std::to_string(adapter + 1) + ".0." + std::to_string(i)},
                           {"mask", "255.0.0.0"},
                           {"gateway", "127.0.0.1"},
                           {"name", "Behind " + std::to_string(adapter)}});
    }
    return {{"devices", devices}};
}

void emptyDeviceList() {
    std::lock_guard lock(g_deviceLock);
    g_deviceList.clear();
}

void store(const std::vector<DeviceRecord>& devices) {
    for (const DeviceRecord& device : devices) addOrReplaceDevice(device);
}

std::uint64_t currentClears() {
    std::lock_guard lock(g_deviceLock);
    return deviceListClears();
}

void deliverPass(MainWindow& window, const std::vector<DeviceRecord>& devices,
                 std::optional<std::uint64_t> clears) {
    PassResult result;
    // The result owns a copy, so it does not depend on the caller's vector.
    result.devices = std::make_shared<const std::vector<DeviceRecord>>(devices);
    // Passing an older count imitates a pass whose devices were copied before a later clear.
    result.clears = clears ? *clears : currentClears();
    window.showPassResult(result);
}

std::vector<Row> rowsOf(const MainWindow& window) {
    std::vector<Row> rows;
    const DeviceFilterModel& shown = window.shownRows();
    const QItemSelectionModel* selection = window.deviceView()->selectionModel();
    for (int i = 0; i < shown.rowCount(); ++i) {
        auto text = [&](int column) {
            return shown.data(shown.index(i, column), Qt::DisplayRole).toString().toStdString();
        };
        // Images are held by source row. If the filter hides source row 0, shown row 0 maps to
        // source row 1; the selection, in contrast, uses the shown row.
        const int sourceRow = shown.mapToSource(shown.index(i, 0)).row();
        rows.push_back({text(0), text(1), text(2), text(3), window.model().imageAt(sourceRow),
                        selection->isRowSelected(i, {})});
    }
    return rows;
}

std::vector<std::string> macColumn(const MainWindow& window) {
    std::vector<std::string> macs;
    for (const Row& row : rowsOf(window)) macs.push_back(row.mac);
    return macs;
}

std::string selectedMac(const MainWindow& window) {
    const DeviceRecord* device = window.selectedDevice();
    if (!device) return "(none)";
    char text[kMacTextSize];
    return formatMac(device->mac, text);
}

double contrastRatio(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto linear = [](double v) {
            // Undoes the sRGB curve on a channel from 0 to 1, since luminance is a weighted sum of
            // linear light.
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Taking the larger first makes the argument order irrelevant. White against black gives (1 +
    // 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPushButton* button(MainWindow& window, const char* objectName) {
    return window.findChild<QPushButton*>(QString::fromLatin1(objectName));
}

void clickHeader(MainWindow& window, int column) {
    QHeaderView* header = window.deviceView()->horizontalHeader();
    // The click goes to the viewport, in whose coordinates the section position is given, ten
    // pixels in from the section's left edge.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
}

void clickRow(MainWindow& window, int row) {
    QTableView* view = window.deviceView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(row, 1)).center());
}

void drainEvents() {
    // Delivers posted events first, then handles what else is pending, without waiting for new
    // events.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

bool activate(QWidget* window) {
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window, 5000);
}

namespace {

void closeAsAFailure(QWidget& modal, const char* why) {
    // ADD_FAILURE records the failure without returning, so the modal is still closed below.
    ADD_FAILURE() << modal.metaObject()->className() << " \"" << modal.windowTitle().toStdString()
                  << "\" " << why;
    if (auto* dialog = qobject_cast<QDialog*>(&modal))
        dialog->reject();
    else
        modal.close();
}

QWidget* visibleModal() {
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->isVisible() ? modal : nullptr;
}

}  // namespace

ModalAnswer::ModalAnswer(std::function<void(QWidget&)> answer)
    : m_answer(std::move(answer)), m_poll(new QTimer), m_guard(new QTimer) {
    m_poll->setInterval(10);
    m_guard->setInterval(10);
    QObject::connect(m_poll, &QTimer::timeout, [this] { answerNext(); });
    QObject::connect(m_guard, &QTimer::timeout, [this] { closeOpenedByTheAnswer(); });
    // The guard stays idle until an answer runs; before that there is nothing for it to watch.
    m_poll->start();
}

ModalAnswer::~ModalAnswer() {
    // Deleting the timers also drops their connections, whose lambdas hold this object's address.
    delete m_poll;
    delete m_guard;
}

void ModalAnswer::answerNext() {
    QWidget* modal = visibleModal();
    if (!modal || m_answered) return;
    // Set before the answer runs, as the answer may spin an event loop of its own; one object
    // answers one modal.
    m_answered = true;
    m_poll->stop();
    m_answering = modal;
    m_guard->start();
    m_answer(*modal);
    m_guard->stop();
    // m_answering is a QPointer, so this is null if the answer destroyed the modal, and the
    // visibility test below is skipped.
    QWidget* left = m_answering;
    m_answering = nullptr;
    if (left && left->isVisible()) closeAsAFailure(*left, "was left open by its answer");
}

void ModalAnswer::closeOpenedByTheAnswer() {
    QWidget* modal = visibleModal();
    // The modal being answered is left alone here; answerNext() checks it once the answer has
    // returned.
    if (modal && modal != m_answering) closeAsAFailure(*modal, "opened while the answer ran");
}

}  // namespace zelk::test
