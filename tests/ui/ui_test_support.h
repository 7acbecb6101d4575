// Shared by the user interface's GUI tests: devices made by hand, the main window's rows as
// the user sees them, clicks, keys and waits on the offscreen platform, and modal dialogs
// answered from inside their own event loop.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "protocol/device_record.h"
#include "qt_wait.h"
#include "support/test_devices.h"
#include "ui/main_window.h"

class QPushButton;

namespace zelk::test {

// The text of testMac(number) (support/test_devices.h makes the records).
std::string macText(unsigned number);
// The simulator's config for the devices behind test adapter A (10.200.A.1): 02:5A:00:00:0A:01
// and :02 at 127.(A+1).0.1 and .2, named "Behind A", so that no two simulators share a MAC.
nlohmann::json devicesBehind(int adapter);
void emptyDeviceList();
void store(const std::vector<DeviceRecord>& devices);

// The clears of the device list so far (takes g_deviceLock).
std::uint64_t currentClears();
// The pass result the bridge would deliver for these devices, copied after the given number
// of clears (by default the current one).
void deliverPass(MainWindow& window, const std::vector<DeviceRecord>& devices,
                 std::optional<std::uint64_t> clears = std::nullopt);

// The rows as the view shows them (through the filter).
struct Row {
    std::string ip, mac, name, product;
    std::optional<RowImage> image;
    bool selected;
};
std::vector<Row> rowsOf(const MainWindow& window);
std::vector<std::string> macColumn(const MainWindow& window);
std::string selectedMac(const MainWindow& window);  // "(none)" without a device

// The contrast of two colours as WCAG measures it, from 1 (alike) to 21.
double contrastRatio(const QColor& a, const QColor& b);

QPushButton* button(MainWindow& window, const char* objectName);
void clickHeader(MainWindow& window, int column);
void clickRow(MainWindow& window, int row);

void drainEvents();
// Shows the window and makes it the active one (keys and focus need it).
bool activate(QWidget* window);

// The next modal dialog or box that opens is handed to answer inside its own loop; answer
// must close it. Whatever the answer leaves open is closed as a test failure, so no test can
// hang in a modal loop: the dialog itself when the answer returns without closing it (a
// failed ASSERT returns early), and any box that opens while the answer runs (an accept()
// that asks a question of its own). Returns false from answered() when none opened.
class ModalAnswer {
  public:
    explicit ModalAnswer(std::function<void(QWidget&)> answer);
    ~ModalAnswer();
    bool answered() const { return m_answered; }

  private:
    void answerNext();
    void closeOpenedByTheAnswer();

    std::function<void(QWidget&)> m_answer;
    // Qt never delivers a timer's event to it again while its handler runs (also not in a
    // nested loop), so the guard needs a timer of its own.
    QTimer* m_poll;
    QTimer* m_guard;
    QPointer<QWidget> m_answering;
    bool m_answered = false;
};

}  // namespace zelk::test
