// Rows of a table as tab-separated text, for the clipboard: a heading line with the
// columns' headings, then one line per row, every line ending in a line feed. A tab or
// line break inside a cell (a device's name may hold any character) becomes a space, so
// that each row stays one line of a spreadsheet.
#pragma once

#include <QList>
#include <QString>

class QAbstractItemModel;

namespace zelk {

// rows are row numbers of model, written in the order given.
QString tabSeparatedRows(const QAbstractItemModel& model, const QList<int>& rows);

}  // namespace zelk
