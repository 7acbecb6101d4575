// The user's label and note of a device, in the main window: F2 or the row menu's "Edit
// Label..." edit the Label cell in place; "Edit Note..." asks for the note in a dialog of
// its own. What is typed goes to the device book (DeviceBookKeeper).
//
// Threads: UI thread only.
#pragma once

#include <QString>
#include <optional>

class QTableView;
class QWidget;

namespace zelk {

// Opens the editor on the Label cell of a row of the view's model.
void editLabelInPlace(QTableView& view, int row);
// The note as the user left it; none when the dialog was cancelled.
std::optional<QString> askForNote(QWidget* parent, const QString& device, const QString& note);

}  // namespace zelk
