// Shared by the user interface's GUI tests: devices made by hand, the main window's rows as
// the user sees them, and clicks and waits on the offscreen platform.
#pragma once

#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/image_list_data.h"
#include "platform/list_view_widget.h"
#include "protocol/device_record.h"
#include "ui/main_dlg.h"

namespace zelk::test {

// A record as the decoder makes it from a reply: MAC 02:5A:00:00:00:<macLast>.
DeviceRecord makeDevice(std::uint8_t macLast, const char* ip, const char* name,
                        std::uint8_t modelCode);
std::string macText(std::uint8_t macLast);
void emptyDeviceList();

ListViewWidget& listOf(CMainDlg& dialog);

struct Row {
    std::string ip, mac, name, product;
    int image;
    bool selected;
};
std::vector<Row> rowsOf(CMainDlg& dialog);
// The MAC column of every row, top to bottom.
std::vector<std::string> macColumn(CMainDlg& dialog);

void clickHeader(CMainDlg& dialog, int column);
void clickRow(CMainDlg& dialog, int row);
void clickButton(CMainDlg& dialog, int id);
QWidget* controlWidget(CDialog& dialog, int id);

// Processes events until the condition holds or the time is up; returns the condition.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
// Delivers everything posted so far.
void drainEvents();

// Runs the message loop as the program does after its main window went: it must end at
// once with the code the framework queued (0); -99 when nothing ended it within 2 s.
// Call it right after the close, before other events are processed.
int runMessageLoopToItsEnd();

// Shows the window and makes it the active one (keys and focus need it).
bool activate(QWidget* window);

}  // namespace zelk::test
