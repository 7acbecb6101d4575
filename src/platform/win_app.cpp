/*
 * Holds the application object with its settings and carries the process from start to end.
 * AfxWinMain creates the QApplication, names the application, lets runApplication call
 * InitInstance and the event loop, and passes the exit code to AfxEndProcess. The settings are
 * opened on first use, once both a registry key and an application name are known, and the profile
 * calls share them under one lock.
 */
#include "platform/win_app.h"

#include <QApplication>
#include <QFileInfo>
#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "net/device_password.h"
#include "platform/qt_text.h"
#include "platform/wait_cursor.h"
#include "platform/wnd.h"

namespace zelk {
namespace {
CWinApp* g_app = nullptr;
}

struct CWinApp::Impl {
    std::mutex lock;  // the profile may be read from any thread
    std::string appName;
    std::string registryKey;
    std::unique_ptr<QSettings> settings;
    int exitCode = 0;

    // Call with the lock held, since it may create the settings. Returns null while either name is
    // empty, and the profile calls then fall back to their default or refuse the write.
    QSettings* profile() {
        if (!settings && !registryKey.empty() && !appName.empty())
            settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                   toQt(registryKey), toQt(appName));
        return settings.get();
    }
};

CWinApp::CWinApp(const char* appName) : m_impl(std::make_unique<Impl>()) {
    if (appName) m_impl->appName = appName;
    // The first object made is the one AfxGetApp returns; a later one does not replace it.
    if (!g_app) g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() {
    return g_app;
}

void CWinApp::initApplicationName(const char* argv0) {
    std::lock_guard guard(m_impl->lock);
    // A name given to the constructor stays. Otherwise "/opt/bin/tool" gives "tool", which also
    // names the settings file, so this must run before the profile can be used.
    if (!m_impl->appName.empty()) return;
    QString path = argv0 ? QString::fromLocal8Bit(argv0) : QCoreApplication::applicationFilePath();
    m_impl->appName = fromQt(QFileInfo(path).fileName());
}

const char* CWinApp::appName() const {
    return m_impl->appName.c_str();
}
const char* CWinApp::registryKey() const {
    return m_impl->registryKey.c_str();
}

int CWinApp::ExitInstance() {
    return m_impl->exitCode;
}

int CWinApp::Run() {
    m_impl->exitCode = QCoreApplication::exec();
    return ExitInstance();
}

void CWinApp::SetRegistryKey(const char* companyKey) {
    std::lock_guard guard(m_impl->lock);
    m_impl->registryKey = companyKey ? companyKey : "";
    // Any open settings belong to the previous key; dropping them makes the next profile call open
    // the file for the new one.
    m_impl->settings.reset();
    if (QCoreApplication::instance())
        QCoreApplication::setOrganizationName(toQt(m_impl->registryKey));
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue) {
    std::lock_guard guard(m_impl->lock);
    QSettings* s = m_impl->profile();
    if (!s || !section || !entry) return static_cast<UINT>(defaultValue);
    QVariant v = s->value(toQt(section) + u'/' + toQt(entry));
    if (!v.isValid()) return static_cast<UINT>(defaultValue);
    bool ok = false;
    // Written as an unsigned 32-bit value; an older signed form reads the same.
    long long n = v.toString().trimmed().toLongLong(&ok);
    // The range covers the signed and unsigned forms of 32 bits: "-1" and "4294967295" both return
    // 4294967295, while "4294967296" is out of range and gives the default.
    if (!ok || n < INT32_MIN || n > UINT32_MAX) return static_cast<UINT>(defaultValue);
    return static_cast<UINT>(n);
}

bool CWinApp::WriteProfileInt(const char* section, const char* entry, int value) {
    std::lock_guard guard(m_impl->lock);
    QSettings* s = m_impl->profile();
    if (!s || !section || !entry) return false;
    s->setValue(toQt(section) + u'/' + toQt(entry), QString::number(static_cast<UINT>(value)));
    // setValue only changes the copy in memory; a failure to write the file shows in the status
    // after the sync.
    s->sync();
    return s->status() == QSettings::NoError;
}

CString CWinApp::GetProfileString(const char* section, const char* entry,
                                  const char* defaultValue) {
    std::lock_guard guard(m_impl->lock);
    QSettings* s = m_impl->profile();
    if (!s || !section || !entry) return CString(defaultValue);
    QVariant v = s->value(toQt(section) + u'/' + toQt(entry));
    return v.isValid() ? CString(fromQt(v.toString())) : CString(defaultValue);
}

void CWinApp::FlushProfile() {
    std::lock_guard guard(m_impl->lock);
    if (m_impl->settings) m_impl->settings->sync();
}

void CWinApp::DoWaitCursor(int code) {
    if (code > 0)
        BeginWaitCursor();
    else if (code < 0)
        EndWaitCursor();
    else
        RestoreWaitCursor();
}

int runApplication(CWinApp& app) {
    if (!app.InitInstance()) {
        // InitInstance may have created the main window before it failed, so the window is
        // destroyed here, without the event loop having run.
        if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
        return app.ExitInstance();
    }
    return app.Run();
}

void AfxWinMain(int argc, char** argv) {
    static int s_argc = argc;  // QApplication keeps a reference
    if (!QCoreApplication::instance()) new QApplication(s_argc, argv);
    // The loop ends when the main window is destroyed, not when a window is closed.
    QApplication::setQuitOnLastWindowClosed(false);
    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fputs("no application object\n", stderr);
        AfxEndProcess(1);
    }
    app->initApplicationName(argc > 0 ? argv[0] : nullptr);
    QCoreApplication::setApplicationName(toQt(app->appName()));
    // Set before InitInstance, so that whatever it starts already gets its default password from
    // the profile.
    setDefaultPasswordSource(&profileDefaultDevicePassword);
    AfxEndProcess(runApplication(*app));
}

void AfxEndProcess(int code) {
    // std::_Exit runs no destructors or exit handlers, so settings still in memory and buffered
    // stream output have to be written out first.
    if (CWinApp* app = AfxGetApp()) app->FlushProfile();
    std::fflush(nullptr);
    std::_Exit(code);
}

// With no application object, no registry key set yet or no such entry, the result is the same
// built-in default.
std::string profileDefaultDevicePassword() {
    CWinApp* app = AfxGetApp();
    if (!app) return kDefaultDevicePassword;
    return app->GetProfileString("Device", "DefaultPassword", kDefaultDevicePassword).str();
}

}  // namespace zelk
