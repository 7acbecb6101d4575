/*
 * Grabs a widget into a PNG half a second after being asked, then runs a callback even if saving
 * failed.
 */
#include "ui/window_picture.h"

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zelk {

const char* requestedWindowPicture() {
    const char* path = std::getenv("ZELK_SCREENSHOT");
    // An empty variable counts as unset.
    return path && *path ? path : nullptr;
}

// path is copied for the delay; if the widget is destroyed first, done is not run.
void saveWindowPictureSoon(CWnd& window, const char* path, std::function<void()> done) {
    QPointer<QWidget> widget = window.GetSafeWidget();
    if (!widget) return;
    // Long enough for the rows to be painted after the rebuild.
    QTimer::singleShot(500, widget, [widget, file = std::string(path), done] {
        if (!widget->grab().save(QString::fromStdString(file), "PNG"))
            std::fprintf(stderr, "could not save the window picture to %s\n", file.c_str());
        done();
    });
}

}  // namespace zelk
