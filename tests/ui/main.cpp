// The user interface's GUI tests run on the offscreen platform with a settings folder (and
// a device book) of their own, so they need no display and never touch the user's profile. The
// translators are those of the program, for the language the test's environment gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#include "ui/program.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir config(QDir::tempPath() + "/zelk-ui-test-config-XXXXXX");
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    // The device book and the change journal too: no test writes to the user's.
    setenv("XDG_DATA_HOME", config.path().toLocal8Bit().constData(), 1);
    setenv("XDG_STATE_HOME", config.path().toLocal8Bit().constData(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    zelk::setProgramNames();
    zelk::installTranslations(app);
    return RUN_ALL_TESTS();
}
