// DeviceActions on the real dialogs (offscreen), against zelk-devsim over real sockets in the
// test's own network namespace. The discovery worker runs as in the program, reporting to a
// recording bridge; the waits are shortened through their seams. Modal dialogs and boxes are
// answered as they open, by what the test queued, and every box is recorded.
#pragma once

#include <gtest/gtest.h>

#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "protocol/device_record.h"
#include "qt_wait.h"
#include "recording_ui_bridge.h"
#include "support/simulator_process.h"
#include "ui/bulk_assign_dialog.h"
#include "ui/device_actions.h"
#include "ui/password_dialog.h"
#include "ui/set_address_dialog.h"

class QLineEdit;
class QProgressDialog;

namespace zelk::test {

using nlohmann::json;

// A device of the simulator: MAC 02:5A:00:00:00:<macLast>, mask 255.0.0.0, gateway 127.0.0.1
// (0.0.0.0 for a device without an address).
json simDevice(int macLast, const char* ip, const char* name = "dev");
std::string macText(int macLast);

struct ShownBox {
    std::string text;
    std::string caption;
    bool ownedByWindow = false;
};

// Steps typed into a line edit, as a user does them.
struct Keys {
    enum class Kind { Type, Backspace, Paste, Clear };
    Kind kind;
    std::string text;  // Type, Paste
    int count = 1;     // Backspace
};
Keys type(std::string text);
Keys backspace(int count);
Keys paste(std::string text);
Keys clearField();
// Gives the field the focus as Tab does (which selects its text), then runs the steps.
void typeInto(QLineEdit* edit, const std::vector<Keys>& keys);

class ActionsOverSockets : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

  public:
    // (Re)starts the simulator with these devices and the worker, and waits for the first
    // pass; then opens a fresh window and its DeviceActions.
    ::testing::AssertionResult start(const std::vector<json>& devices);
    // The record the pass stored for this device (as the window would hand it over).
    DeviceRecord found(int macLast);

    using SetAddressAnswer = std::function<void(SetAddressDialog&)>;
    // Queues the answer to the next Set IP Address dialog: fill, then OK while the dialog
    // is still open. Cancel: clickCancel(dialog) inside fill.
    void answerSetAddress(SetAddressAnswer fill = {});
    // Queues the answer to the next password dialog: the text typed key by key, then OK;
    // null: Cancel. before runs first (while the dialog is open).
    void answerPassword(const char* typed, std::function<void()> before = {});
    // Queues the answer to the next Set IP Addresses of N Devices dialog: fill, then Apply.
    void answerBulk(std::function<void(BulkAssignDialog&)> fill);

    std::vector<std::string> logged(const std::string& what);
    void markLog() { m_from = m_sim.lineCount(); }
    std::string deviceState(int macLast);
    // The URLs the test's browser opener was started with, and its exit status.
    std::vector<std::string> openedUrls() const;
    void setOpenerStatus(int status);

    RecordingUiBridge m_bridge;
    SimulatorProcess m_sim;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<DeviceActions> m_actions;
    std::vector<ShownBox> m_boxes;
    // The button clicked in a box that has no OK (a question); empty: its default button.
    std::string m_questionAnswer;
    std::vector<std::string> m_unexpected;  // dialogs nobody answered
    int m_searchRestarts = 0;
    std::size_t m_from = 0;

  private:
    void answerModal();
    void stopAll();

    QTimer m_answerer;
    std::deque<SetAddressAnswer> m_setAddressAnswers;
    std::deque<std::function<void(PasswordDialog&)>> m_passwordAnswers;
    std::deque<std::function<void(BulkAssignDialog&)>> m_bulkAnswers;
    QTemporaryDir m_openerDir;
};

void clickOk(SetAddressDialog& dialog);
void clickCancel(QDialog& dialog);
// The progress dialog a wait shows, while it is shown; nullptr otherwise.
QProgressDialog* visibleProgress();

}  // namespace zelk::test
