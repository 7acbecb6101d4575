// zelk-node-setup: finds Zelk devices on the local network, sets their addresses and opens
// their web pages.
#include <QApplication>
#include <QCoreApplication>
#include <csignal>

#include "registry/large_blocks.h"
#include "ui/command_line.h"
#include "ui/dark_palette.h"
#include "ui/main_window.h"
#include "ui/program.h"
#include "ui/ui_images.h"

int main(int argc, char** argv) {
    zelk::returnLargeBlocksWhenFreed();
    // Past a file size limit a write is to fail (the device book keeps its old file), not
    // to end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    zelk::ProgramOptions options;
    {
        // Help, the version and any error in the arguments need no display.
        QCoreApplication core(argc, argv);
        zelk::setProgramNames();
        zelk::installTranslations(core);
        options = zelk::processCommandLine(core);
    }
    QApplication application(argc, argv);
    if (options.dark) zelk::useDarkColours();
    zelk::setProgramNames();
    zelk::installTranslations(application);
    QApplication::setWindowIcon(zelk::applicationIcon());
    // A box shown before the window, or left after it, does not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    if (!zelk::startProgram()) zelk::endProcess(0);
    zelk::endProcess(QApplication::exec());
}
