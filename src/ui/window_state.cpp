/*
 * Carries the main window's layout through a small JSON file between runs. At start the file is
 * read, checked and applied; at close the window's state is captured and written. Reading settles
 * only size, syntax and the root's type, and turns a missing or mistyped field into a default,
 * while the range checks that need the window's real columns wait for applyWindowState.
 */
#include "ui/window_state.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableView>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "files/whole_file_write.h"
#include "ui/main_window.h"

namespace zelk {
namespace {

// Larger is no window state of ours.
constexpr std::streamsize kLargestStateFile = 64 * 1024;
// Bounds a width read from the file, which could otherwise be any int.
constexpr int kLargestColumnWidth = 10000;

}  // namespace

std::string windowStatePath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    // A relative value is passed over as if unset; with HOME unset or empty too, the state goes
    // under /tmp/.local/state.
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.local/state";
    }
    return base + "/zelk-node-setup/window.json";
}

std::optional<WindowState> readWindowState() {
    std::ifstream file(windowStatePath(), std::ios::binary);
    if (!file) return std::nullopt;
    // One byte more than the limit is asked for, so that a larger file shows itself: 65536 bytes
    // are accepted, 65537 are not.
    std::string content(static_cast<std::size_t>(kLargestStateFile) + 1, '\0');
    file.read(content.data(), kLargestStateFile + 1);
    if (file.gcount() > kLargestStateFile) return std::nullopt;
    // Cuts off the padding of zero bytes, which the parser would otherwise meet after the end of
    // the document.
    content.resize(static_cast<std::size_t>(file.gcount()));
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(content));
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    WindowState state;
    state.geometry =
        QByteArray::fromBase64(object.value(QLatin1String("geometry")).toString().toLatin1());
    state.sortColumn = object.value(QLatin1String("sortColumn")).toInt(0);
    state.sortOrder =
        object.value(QLatin1String("sortOrder")).toString() == QLatin1String("descending")
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
    // An entry that is no number becomes 0 and keeps its place, so later widths stay with their
    // columns; applyWindowState skips the 0.
    for (const QJsonValue width : object.value(QLatin1String("columnWidths")).toArray())
        state.columnWidths.push_back(width.toInt(0));
    return state;
}

bool writeWindowState(const WindowState& state, std::string& error) {
    QJsonObject object;
    object.insert(QLatin1String("geometry"), QString::fromLatin1(state.geometry.toBase64()));
    object.insert(QLatin1String("sortColumn"), state.sortColumn);
    object.insert(QLatin1String("sortOrder"), state.sortOrder == Qt::DescendingOrder
                                                  ? QLatin1String("descending")
                                                  : QLatin1String("ascending"));
    QJsonArray widths;
    for (int width : state.columnWidths) widths.append(width);
    object.insert(QLatin1String("columnWidths"), widths);
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    return replaceFileWhole(windowStatePath(), std::string_view(text.constData(), text.size()),
                            0600, error);
}

WindowState captureWindowState(const MainWindow& window) {
    WindowState state;
    state.geometry = window.saveGeometry();
    state.sortColumn = window.model().sortColumn();
    state.sortOrder = window.model().sortOrder();
    const QHeaderView* header = window.deviceView()->horizontalHeader();
    for (int column = 0; column < header->count(); ++column)
        state.columnWidths.push_back(header->sectionSize(column));
    return state;
}

void applyWindowState(MainWindow& window, const WindowState& state) {
    // Empty when the field was missing or no string.
    if (!state.geometry.isEmpty()) window.restoreGeometry(state.geometry);
    const int columns = window.model().columnCount();
    // A stored column may be gone; the window's own sorting then stays.
    if (state.sortColumn >= 0 && state.sortColumn < columns)
        window.sortBy(state.sortColumn, state.sortOrder);
    QHeaderView* header = window.deviceView()->horizontalHeader();
    // The last column takes what is left of the width.
    const int sized = std::min<int>(columns - 1, static_cast<int>(state.columnWidths.size()));
    // With six columns and six stored widths the first five are set; with three stored widths,
    // three.
    for (int column = 0; column < sized; ++column) {
        const int width = state.columnWidths[static_cast<std::size_t>(column)];
        if (width > 0 && width <= kLargestColumnWidth) header->resizeSection(column, width);
    }
}

void restoreWindowState(MainWindow& window) {
    if (const auto state = readWindowState()) applyWindowState(window, *state);
}

void saveWindowState(const MainWindow& window) {
    std::string error;
    if (!writeWindowState(captureWindowState(window), error))
        std::fprintf(stderr, "zelk-node-setup: the window's state was not saved to %s: %s\n",
                     windowStatePath().c_str(), error.c_str());
}

}  // namespace zelk
