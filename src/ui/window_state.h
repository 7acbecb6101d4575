// What the main window remembers from one run to the next: its geometry, the sorted column
// and direction, and the columns' widths. They are kept in
// $XDG_STATE_HOME/zelk-node-setup/window.json (~/.local/state when the variable is unset or
// not absolute), apart from the settings file and its password: the folder 0700, the file
// 0600, replaced whole or not at all, so a crash or a full disk leaves the last state.
//
// A missing, unreadable or foreign file is no error: the window then opens as at its first
// start. Threads: UI thread only.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace zelk {

class MainWindow;

struct WindowState {
    QByteArray geometry;  // QWidget::saveGeometry()
    int sortColumn = 0;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    std::vector<int> columnWidths;  // logical pixels, one per column
};

std::string windowStatePath();
std::optional<WindowState> readWindowState();
// False with the reason in error.
bool writeWindowState(const WindowState& state, std::string& error);

WindowState captureWindowState(const MainWindow& window);
// Call once the window has been shown (its first layout sets the widths it starts with).
// Values that do not fit the window (a column it no longer has, a width of 0) are left out.
void applyWindowState(MainWindow& window, const WindowState& state);

// At start and at close: the stored state onto the window, and the window's into the file
// (a failed write is printed to standard error; the window closes all the same).
void restoreWindowState(MainWindow& window);
void saveWindowState(const MainWindow& window);

}  // namespace zelk
