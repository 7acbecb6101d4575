/*
 * Builds the text in one pass, headings first and then the requested rows, and sends each heading
 * and cell through cell() so that the separators stay unambiguous.
 */
#include "ui/tab_separated_rows.h"

#include <QAbstractItemModel>

namespace zelk {
namespace {

// Works on its own copy; a carriage return and line feed pair becomes two spaces.
QString cell(QString text) {
    for (QChar& c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return text;
}

}  // namespace

QString tabSeparatedRows(const QAbstractItemModel& model, const QList<int>& rows) {
    const int columns = model.columnCount();
    QString text;
    for (int column = 0; column < columns; ++column) {
        // The tab goes before each column but the first, so three columns get two tabs.
        if (column) text += QLatin1Char('\t');
        text += cell(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    text += QLatin1Char('\n');
    for (int row : rows) {
        for (int column = 0; column < columns; ++column) {
            if (column) text += QLatin1Char('\t');
            text += cell(model.index(row, column).data(Qt::DisplayRole).toString());
        }
        text += QLatin1Char('\n');
    }
    return text;
}

}  // namespace zelk
