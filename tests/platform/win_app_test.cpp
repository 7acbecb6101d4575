/*
 * Checks the application object: its profile, which is an INI file in the user's config folder,
 * and its run from InitInstance through the event loop to ExitInstance. The profile tests write
 * through the application and read the file with a separate QSettings, or the other way round. The
 * loop tests run a small application whose main window destroys itself on a posted message. The
 * tests that end the process do so in a child, and the parent then looks at the exit code and the
 * file left behind.
 */
#include "platform/win_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <cstdlib>
#include <string>
#include <thread>

#include "gui_test_support.h"
#include "net/device_password.h"
#include "net/ui_bridge.h"
#include "platform/dialog.h"
#include "platform/qt_ui_bridge.h"

namespace zelk {
namespace {

using namespace test;

// Builds the expected path from XDG_CONFIG_HOME, which the test environment has to set:
// "zelk-exit-test" gives Zelk/zelk-exit-test.conf below it.
QString configFile(const char* app) {
    return QString::fromLocal8Bit(getenv("XDG_CONFIG_HOME")) + "/Zelk/" + app + ".conf";
}

TEST(Profile, RoundTripInTheUsersConfigFolder) {
    // A file left by an earlier run would otherwise supply a value where the test expects the
    // default.
    QFile::remove(configFile("zelk-profile-test"));
    CWinApp app("zelk-profile-test");
    // No key yet: nothing is read or written outside the company's folder.
    EXPECT_EQ(app.GetProfileInt("General", "LastAdapter", 0), 0u);
    EXPECT_FALSE(app.WriteProfileInt("General", "LastAdapter", 5));

    app.SetRegistryKey("Zelk");
    EXPECT_EQ(app.GetProfileInt("General", "LastAdapter", 0), 0u);
    // A second default shows that the 0 above was the caller's own default and not a stored or
    // fixed value.
    EXPECT_EQ(app.GetProfileInt("General", "LastAdapter", 17), 17u);
    const UINT address = 0xC0A80114;  // 192.168.1.20, above the signed range
    // As an int the address is -1062731500; reading it back as unsigned must give the same 32
    // bits, 3232235796.
    EXPECT_TRUE(app.WriteProfileInt("General", "LastAdapter", static_cast<int>(address)));
    EXPECT_EQ(app.GetProfileInt("General", "LastAdapter", 0), address);

    ASSERT_TRUE(QFile::exists(configFile("zelk-profile-test")));
    QSettings file(configFile("zelk-profile-test"), QSettings::IniFormat);
    // The file holds the unsigned decimal number, not the negative int that was passed in.
    EXPECT_EQ(file.value("General/LastAdapter").toString(), "3232235796");
}

TEST(Profile, TheDefaultDevicePasswordIsReadNeverWritten) {
    QFile::remove(configFile("zelk-password-test"));
    CWinApp app("zelk-password-test");
    app.SetRegistryKey("Zelk");
    EXPECT_EQ(profileDefaultDevicePassword(), "qrnv");
    // Flushed first, so that a write still pending would show up as a file in the next check.
    app.FlushProfile();
    EXPECT_FALSE(QFile::exists(configFile("zelk-password-test")));
    {
        // The inner scope matters: QSettings writes its changes to the file when it is destroyed,
        // before the application reopens it.
        QSettings file(configFile("zelk-password-test"), QSettings::IniFormat);
        file.setValue("Device/DefaultPassword", "s3cret");
    }
    CWinApp again("zelk-password-test2");  // not the current app: the first one still is
    EXPECT_EQ(AfxGetApp(), &app);
    app.SetRegistryKey("Zelk");  // reopens the file
    EXPECT_EQ(profileDefaultDevicePassword(), "s3cret");
    setDefaultPasswordSource(&profileDefaultDevicePassword);
    EXPECT_EQ(defaultDevicePassword(), "s3cret");
    // The source outlives this test's application object, so it is taken out again before later
    // tests ask for the password.
    setDefaultPasswordSource(nullptr);
}

const unsigned kClose = registerWindowMessage("PlatformTestClose");

class MainDlg : public CDialog {
  public:
    MainDlg() : CDialog(kNoDefaultDlg) {}

  protected:
    LRESULT OnClose(WPARAM, LPARAM) {
        // Destroying the main window is what ends the application's loop.
        DestroyWindow();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MainDlg, CDialog)
ON_REGISTERED_MESSAGE(kClose, &MainDlg::OnClose)
END_MESSAGE_MAP()

class TestApp : public CWinApp {
  public:
    explicit TestApp(int templateId) : CWinApp("zelk-app-test"), m_templateId(templateId) {}
    bool InitInstance() override {
        // On failure m_pMainWnd stays unset and no close message is posted.
        if (!m_main.Create(m_templateId)) return false;
        m_pMainWnd = &m_main;
        // Posted, not sent, so the window survives InitInstance and is destroyed only once the
        // loop runs.
        m_main.PostMessage(kClose);
        return true;
    }
    int ExitInstance() override {
        // Lets the tests see that ExitInstance ran exactly once, after a failed start as well.
        ++exits;
        return CWinApp::ExitInstance();
    }
    int exits = 0;
    MainDlg m_main;
    int m_templateId;
};

TEST(Application, TheLoopEndsWithZeroWhenTheMainWindowIsDestroyed) {
    registerTestTemplates();
    TestApp app(kNoDefaultDlg);
    EXPECT_EQ(runApplication(app), 0);
    EXPECT_EQ(app.exits, 1);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_FALSE(app.m_main.IsWindow());
}

TEST(Application, AFailedInitInstanceEndsWithoutTheLoop) {
    // With no template the window is not created and nothing is posted to close it, so a loop
    // entered by mistake would not end by itself.
    TestApp app(4243);  // no such template
    EXPECT_EQ(runApplication(app), 0);
    EXPECT_EQ(app.exits, 1);
}

TEST(ApplicationDeathTest, EndingTheProcessFlushesTheProfileAndKeepsTheCode) {
    QFile::remove(configFile("zelk-exit-test"));
    // The block runs in a child process. An exit status keeps only its low eight bits, so -1
    // arrives as 255.
    EXPECT_EXIT(
        {
            CWinApp app("zelk-exit-test");
            app.SetRegistryKey("Zelk");
            app.WriteProfileInt("General", "LastAdapter", 7);
            AfxEndProcess(-1);
        },
        ::testing::ExitedWithCode(255), "");
    // The parent reads what the child wrote: the 7 is there only if ending the process flushed the
    // profile first.
    QSettings file(configFile("zelk-exit-test"), QSettings::IniFormat);
    EXPECT_EQ(file.value("General/LastAdapter").toString(), "7");

    // The engine's fatal set-up failures end the process the same way, from its thread.
    QtUiBridge bridge;
    // The worker calls while the child's main thread is blocked in join, so the exit cannot depend
    // on that thread handling events. The code -5 arrives as 251.
    EXPECT_EXIT(
        {
            std::thread worker([&] { bridge.exitProcess(-5); });
            worker.join();
        },
        ::testing::ExitedWithCode(251), "");
}

}  // namespace
}  // namespace zelk
