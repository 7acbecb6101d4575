// Conversions between the framework's UTF-8 texts and Qt's, and the Qt side of resources.
// Included by the framework's own sources and by tests, not by window code.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <string>
#include <string_view>

#include "platform/cstring.h"
#include "platform/win_types.h"

namespace zelk {

struct IconResource {
    QIcon icon;
};

inline QString toQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline QString toQt(const std::string& text) {
    return toQt(std::string_view(text));
}
inline QString toQt(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}
inline QString toQt(const CString& text) {
    return QString::fromUtf8(text.c_str());
}
inline std::string fromQt(const QString& text) {
    return text.toUtf8().toStdString();
}

inline QIcon iconOf(HICON icon) {
    return icon ? icon->icon : QIcon();
}
// An empty pixmap when the number is not registered or the file cannot be read.
QPixmap loadBitmapResource(int id);

}  // namespace zelk
