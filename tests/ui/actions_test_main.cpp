// The device actions' GUI tests run on the offscreen platform with a settings folder of their
// own, so they need no display and never touch the user's settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir config(QDir::tempPath() + "/zelk-action-test-config-XXXXXX");
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    // The change journal too: no test writes to the user\'s.
    setenv("XDG_STATE_HOME", config.path().toLocal8Bit().constData(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    // A death test's child runs the whole binary again, so it inherits no thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setOrganizationName("Zelk");
    QCoreApplication::setApplicationName("zelk-action-tests");
    return RUN_ALL_TESTS();
}
