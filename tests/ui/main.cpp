// The user interface's GUI tests run on the offscreen platform with a settings folder of
// their own, so they need no display and never touch the user's profile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#include "ui/res/ui_resources.h"
#include "ui/setup_app.h"

namespace {
// The application object, as the program has one; its profile is the temporary folder's.
zelk::CSetupApp theApp;
}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir config(QDir::tempPath() + "/zelk-ui-test-config-XXXXXX");
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    // A death test's child runs the whole binary again, so no thread of the parent's
    // state is inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    theApp.initApplicationName("zelk-ui-tests");
    QCoreApplication::setApplicationName("zelk-ui-tests");
    zelk::registerUiResources();
    return RUN_ALL_TESTS();
}
