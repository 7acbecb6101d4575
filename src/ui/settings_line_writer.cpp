/*
 * Edits a settings file as raw bytes: it splits the content into lines, replaces or inserts one
 * key=value line, and joins them again. Each line carries its own ending, so untouched lines come
 * back byte for byte. The result goes through QSaveFile, which puts it in place of the old file
 * only at commit().
 */
#include "ui/settings_line_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

namespace zelk {
namespace {

// The line without its ending, and its ending ("\n", "\r\n" or none at the file's end).
struct Line {
    QByteArray text;
    QByteArray ending;
};

// Text and endings joined in order give the content again: "a=1\r\nb=2" becomes "a=1" with "\r\n"
// and "b=2" with no ending. Empty content gives no lines.
QList<Line> splitLines(const QByteArray& content) {
    QList<Line> lines;
    qsizetype start = 0;
    while (start < content.size()) {
        const qsizetype feed = content.indexOf('\n', start);
        if (feed < 0) {
            lines.append({content.mid(start), {}});
            break;
        }
        qsizetype end = feed;
        if (end > start && content[end - 1] == '\r') --end;
        lines.append({content.mid(start, end - start), content.mid(end, feed + 1 - end)});
        start = feed + 1;
    }
    return lines;
}

bool isHeader(const QByteArray& trimmed) {
    return trimmed.startsWith('[') && trimmed.endsWith(']');
}

// Compares the whole name before the first '=', case included, so ";key=1" is no match for "key".
bool isKeyLine(const QByteArray& line, const QByteArray& key) {
    const qsizetype equals = line.indexOf('=');
    return equals > 0 && line.left(equals).trimmed() == key;
}

}  // namespace

bool writeSettingsLine(const QString& filePath, const QString& section, const QString& key,
                       const QString& value, QString* error) {
    QByteArray content;
    // A missing file counts as empty and is created below; one that exists but cannot be opened is
    // an error, or its other settings would be lost.
    if (QFile file(filePath); file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            if (error) *error = file.errorString();
            return false;
        }
        content = file.readAll();
    }
    const QByteArray header = '[' + section.toUtf8() + ']';
    const QByteArray keyBytes = key.toUtf8();
    const QByteArray newLine = keyBytes + '=' + value.toUtf8();

    QList<Line> lines = splitLines(content);
    qsizetype headerAt = -1;
    bool inSection = false;
    bool replaced = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray trimmed = lines[i].text.trimmed();
        if (isHeader(trimmed)) {
            inSection = trimmed == header;
            if (inSection && headerAt < 0) headerAt = i;
        } else if (inSection && isKeyLine(lines[i].text, keyBytes)) {
            lines[i].text = newLine;  // every occurrence, so no older one is read back
            replaced = true;
        }
    }
    if (!replaced) {
        if (headerAt >= 0) {
            lines.insert(headerAt + 1, {newLine, "\n"});
            // A header that ended the file had no line break; without one the new line would run
            // on from it.
            if (lines[headerAt].ending.isEmpty()) lines[headerAt].ending = "\n";
        } else {
            if (!lines.isEmpty() && lines.last().ending.isEmpty()) lines.last().ending = "\n";
            lines.append({header, "\n"});
            lines.append({newLine, "\n"});
        }
    }

    QByteArray written;
    for (const Line& line : lines) written += line.text + line.ending;

    // QSaveFile does not create missing directories, so the first save needs this.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    QSaveFile out(filePath);
    if (!out.open(QIODevice::WriteOnly) || out.write(written) != written.size() || !out.commit()) {
        if (error) *error = out.errorString();
        return false;
    }
    return true;
}

}  // namespace zelk
