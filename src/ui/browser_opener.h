// Opens a device's web address with the desktop's URL opener (xdg-open), started directly
// with the address as its one argument, never through a shell.
//
// The opener is not waited for: it may keep running as long as the browser it started.
// When it cannot be started, or ends with a failure status, onFailure runs on the UI thread
// with what happened, in words. Threads: UI thread only.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <functional>

namespace zelk {

class BrowserOpener {
    Q_DECLARE_TR_FUNCTIONS(zelk::BrowserOpener)

  public:
    // context: onFailure is dropped when it is gone.
    static void open(const QString& url, QObject* context,
                     std::function<void(const QString& what)> onFailure);

    // The program started; "xdg-open" unless a test sets its own.
    static QString program();
    static void setProgram(const QString& program);
};

}  // namespace zelk
