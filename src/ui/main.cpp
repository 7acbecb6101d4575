// zelk-node-setup: finds Zelk devices on the local network, sets their addresses and opens
// their web pages.
#include <QApplication>
#include <QCoreApplication>

#include "ui/command_line.h"
#include "ui/main_window.h"
#include "ui/program.h"
#include "ui/ui_images.h"

int main(int argc, char** argv) {
    {
        // Help, the version and any error in the arguments need no display.
        QCoreApplication core(argc, argv);
        zelk::setProgramNames();
        zelk::installTranslations(core);
        zelk::processCommandLine(core);
    }
    QApplication application(argc, argv);
    zelk::setProgramNames();
    zelk::installTranslations(application);
    QApplication::setWindowIcon(zelk::applicationIcon());
    // A box shown before the window, or left after it, does not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    if (!zelk::startProgram()) zelk::endProcess(0);
    zelk::endProcess(QApplication::exec());
}
