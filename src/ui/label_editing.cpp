/*
 * Starts the two edits of a device's texts: the label in its table cell, the note in a modal
 * dialog whose text goes back to the caller unsaved.
 */
#include "ui/label_editing.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QTableView>

#include "ui/device_table_model.h"
#include "ui/product_info.h"

namespace zelk {

void editLabelInPlace(QTableView& view, int row) {
    const QModelIndex cell = view.model()->index(row, ColumnLabel);
    // An invalid index or a read-only cell leaves the current cell and the scroll position as they
    // are.
    if (!cell.isValid() || !(cell.flags() & Qt::ItemIsEditable)) return;
    view.setCurrentIndex(cell);
    view.scrollTo(cell);
    view.edit(cell);
}

std::optional<QString> askForNote(QWidget* parent, const QString& device, const QString& note) {
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("noteDialog"));
    dialog.setWindowTitle(QString::fromUtf8(kProductTitle));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setOption(QInputDialog::UsePlainTextEditForTextInput);
    dialog.setLabelText(
        QCoreApplication::translate("zelk::LabelEditing", "&Note on %1:").arg(device));
    dialog.setTextValue(note);
    // Cancel gives no value, while a note emptied and accepted gives an empty string.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

}  // namespace zelk
