/*
 * Joins the main window, the device actions and the discovery bridge, starts the worker behind
 * them and ends the process when the window closes. startProgram does the joining and expects an
 * application object whose names are already set. From then on signals carry the user's requests
 * to the actions and their progress back to the window. Two globals are shared: the socket check,
 * which can be replaced, and the window, which closeProgram needs because a plain function pointer
 * carries no context.
 */
#include "ui/program.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

#include "book/device_book.h"
#include "net/device_password.h"
#include "net/discovery_options.h"
#include "net/discovery_worker.h"
#include "net/ui_bridge.h"
#include "ui/adapter_settings.h"
#include "ui/device_actions.h"
#include "ui/device_book_keeper.h"
#include "ui/discovery_bridge.h"
#include "ui/focus_return.h"
#include "ui/main_window.h"
#include "ui/product_info.h"
#include "ui/window_state.h"

namespace zelk {
namespace {

bool probeSocketLayer() {
    // SOCK_CLOEXEC keeps the descriptor from leaking into a child process started while the probe
    // is open.
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    ::close(probe);
    return true;
}

// Never null, since setSocketLayerCheck puts the probe back when given null; socketLayerAvailable
// calls it unchecked for that reason.
SocketLayerCheck g_socketLayerCheck = &probeSocketLayer;

MainWindow* g_window = nullptr;

// The window's close handler. The state has to be saved here, while the window still exists,
// because endProcess does not return and runs no destructors.
void closeProgram() {
    stopDiscoveryWorker();
    if (g_window) saveWindowState(*g_window);
    endProcess(0);
}

}  // namespace

// settingsFilePath builds its path from the first two names, so call this before anything reads
// the settings.
void setProgramNames() {
    QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganizationName));
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kProductVersion));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileId));
}

// Qt searches the translator installed last first, so the program's own texts win over Qt's where
// both have one. A file that fails to load is simply not installed, and its texts stay as written
// in the source. The application owns both translators.
void installTranslations(QCoreApplication& application) {
    const QLocale locale;
    auto* qt = new QTranslator(&application);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    auto* own = new QTranslator(&application);
    if (own->load(locale, QString::fromLatin1(kApplicationName), QStringLiteral("_"),
                  QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(own);
    loadDeviceActionsTranslation(locale);
}

bool socketLayerAvailable() {
    return g_socketLayerCheck();
}

void setSocketLayerCheck(SocketLayerCheck check) {
    g_socketLayerCheck = check ? check : &probeSocketLayer;
}

void connectDeviceActions(MainWindow* window, DeviceActions* actions) {
    QObject::connect(window, &MainWindow::configureRequested, actions, &DeviceActions::configure);
    QObject::connect(window, &MainWindow::setIpAddressRequested, actions,
                     &DeviceActions::setIpAddress);
    QObject::connect(window, &MainWindow::setIpAddressesRequested, actions,
                     &DeviceActions::setIpAddresses);
    QObject::connect(window, &MainWindow::undoRequested, actions, &DeviceActions::undoChange);
    // Passing actions as the context ends this connection when either object goes, so the lambda
    // cannot run with a dangling pointer.
    QObject::connect(window, &MainWindow::devicesListed, actions, [window, actions] {
        actions->setListedDevices(window->model().sharedDevices());
    });
    // The labels the user keeps in the window's book, for the bulk dialog's preview and results.
    actions->setLabelLookup([window](const MacAddress& mac) {
        // A string_view need not end in a zero byte, hence the explicit length; fromUtf8 copies
        // the text, so the result does not depend on the view.
        const std::string_view label = window->deviceBook().book().labelOf(mac);
        return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
    });
    QObject::connect(actions, &DeviceActions::searchRestarted, window, &MainWindow::showSearching);
    QObject::connect(actions, &DeviceActions::busyChanged, window, &MainWindow::setActionsBusy);
}

MainWindow* startProgram() {
    // Checked before a window exists, so on failure there is nothing to undo; exec() runs its own
    // event loop, and the box works before the application's loop has started.
    if (!socketLayerAvailable()) {
        QMessageBox box(
            QMessageBox::Warning, QCoreApplication::applicationName(),
            QCoreApplication::translate(
                "Program",
                "Socket initialization failed: this program cannot make a network socket."),
            QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return nullptr;
    }
    useDefaultPasswordSetting();

    returnFocusWhenDialogsClose(qApp);
    auto* window = new MainWindow;  // lives until the process ends
    connectDeviceActions(window, new DeviceActions(window, window));
    window->setCloseHandler(&closeProgram);

    // The bridge learns its window before it is installed, and both steps come before the worker
    // starts, so nothing can be posted to a bridge without a window.
    discoveryBridge().setWindow(window);
    setUiBridge(&discoveryBridge());
    g_window = window;
    window->show();
    restoreWindowState(*window);
    // Set before the worker starts, so that its first pass already finds the stored options.
    setDiscoveryOptions(storedDiscoveryOptions());
    startDiscoveryWorker();
    return window;
}

void endProcess(int code) {
    // Every settings write is synced when it is made; what stdio holds goes out here.
    std::fflush(nullptr);
    // _Exit skips stdio's own flushing as well as atexit handlers, which is why the flush above
    // has to come first.
    std::_Exit(code);
}

}  // namespace zelk
