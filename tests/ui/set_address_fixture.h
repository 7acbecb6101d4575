// The main window as the program opens it, against zelk-devsim over real sockets in the
// test's own network namespace, with the waits shortened through their seams and every
// dialog, box and browser launch answered and recorded by the framework's test hooks.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/test_hooks.h"
#include "support/simulator_process.h"
#include "ui/main_dlg.h"
#include "ui/password_dlg.h"
#include "ui/set_address_dlg.h"

namespace zelk::test {

using nlohmann::json;

// A device of the simulator's configuration: MAC 02:5A:00:00:00:<macLast>, mask 255.0.0.0,
// gateway 127.0.0.1 (0.0.0.0 for a device without an address).
json simDevice(int macLast, const char* ip, const char* name = "dev", int model = 1);

struct DialogOutcome {
    INT_PTR result = 0;
    bool succeeded = false;
};

// What a box showed, with the state around it when it was shown.
struct ShownBox {
    MessageBoxRecord record;
    bool ownedBySetAddressDlg = false;
    bool ownedByMainWindow = false;
    int waitCursorDepth = 0;
};

class DialogsOverSockets : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

  public:
    // (Re)starts the simulator with these devices and opens the main window, then waits
    // until it shows rows device rows (the first pass is over) with row 0 selected. Starts
    // with fresh hooks and no boxes recorded.
    ::testing::AssertionResult start(const std::vector<json>& devices, int rows);
    void closeMainWindow();
    void resetHooks();

    // Queues the answer to the next Set IP Address dialog: fill, then OK unless fill ended
    // the dialog. The dialog's m_succeeded is kept in m_lastSucceeded.
    void answerSetAddress(std::function<void(CSetAddressDlg&)> fill = {});
    // Queues the answer to the next password dialog: the text typed key by key, then OK;
    // null: Cancel.
    void answerPassword(const char* typed);
    // Runs the Set IP Address dialog for g_selectedDevice as its callers do, answered by
    // answerSetAddress(fill).
    DialogOutcome runSetAddress(std::function<void(CSetAddressDlg&)> fill = {});

    // The simulator's log lines from m_from on that contain what, once its log has caught
    // up with what it has received.
    std::vector<std::string> logged(const std::string& what);
    // Marks the simulator's log position: logged() reads from here.
    void markLog() { m_from = m_sim.lineCount(); }
    std::string deviceState(int macLast);

    std::unique_ptr<UiTestHooks> m_hooks;
    SimulatorProcess m_sim;
    std::unique_ptr<CMainDlg> m_main;
    std::vector<ShownBox> m_boxes;
    bool m_lastSucceeded = false;
    std::size_t m_from = 0;
};

}  // namespace zelk::test
