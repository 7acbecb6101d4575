// GUI tests run on the offscreen platform with their own settings folder, so they need no
// display and never touch the user's configuration.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A death test's child runs this again: it inherits the parent's folder.
    if (!getenv("ZELK_TEST_CONFIG")) {
        static std::string config = QDir::tempPath().toStdString() + "/zelk-platform-test-config-" +
                                    std::to_string(getpid());
        setenv("ZELK_TEST_CONFIG", config.c_str(), 1);
    }
    setenv("XDG_CONFIG_HOME", getenv("ZELK_TEST_CONFIG"), 1);
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const bool ownsConfig = !getenv("ZELK_TEST_CONFIG_CHILD");
    setenv("ZELK_TEST_CONFIG_CHILD", "1", 1);  // inherited by death tests' children
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int result = RUN_ALL_TESTS();
    if (ownsConfig) QDir(QString::fromLocal8Bit(getenv("ZELK_TEST_CONFIG"))).removeRecursively();
    QDir(QDir::tempPath() + "/zelk-platform-test-" + QString::number(getpid())).removeRecursively();
    return result;
}
