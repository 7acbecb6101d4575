// CWinApp: the application object. One instance, a static object of the program; its
// constructor makes it the one AfxGetApp returns.
//
// Start: AfxWinMain makes the QApplication, takes the application name from the
// executable's file name, calls InitInstance and, when that returns true, Run (the message
// loop, which ends with 0 when the main window m_pMainWnd is destroyed) and then ends the
// process with ExitInstance's code. When InitInstance returns false, ExitInstance's code
// ends it at once. Ending the process flushes the profile and runs no static destructors,
// so a worker thread that is still running never sees its objects torn down.
//
// Profile: after SetRegistryKey("Zelk") the profile is the user's
// $XDG_CONFIG_HOME/Zelk/<application name>.conf (~/.config when unset), value
// "section/entry". Before SetRegistryKey reads give the default and writes are refused.
// Qt writes the section "General" as [%General] in the file: that is its escape of the name.
//
// Threads: the profile calls are guarded and may run on any thread; the rest is UI thread.
#pragma once

#include <memory>
#include <string>

#include "platform/cstring.h"
#include "platform/resources.h"
#include "platform/win_types.h"

namespace zelk {

class CWinApp {
  public:
    // appName null: the executable's file name, known once AfxWinMain (or
    // initApplicationName) has run.
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual bool InitInstance() { return true; }
    // The process exit code: the message loop's end code (0).
    virtual int ExitInstance();
    // The message loop; returns ExitInstance() once the main window is destroyed.
    virtual int Run();

    void SetRegistryKey(const char* companyKey);
    UINT GetProfileInt(const char* section, const char* entry, int defaultValue);
    bool WriteProfileInt(const char* section, const char* entry, int value);
    // Reads only; the default when the entry is absent.
    CString GetProfileString(const char* section, const char* entry,
                             const char* defaultValue = nullptr);
    // Writes the profile file now (also done when the process ends through the framework).
    void FlushProfile();

    HICON LoadIcon(int resourceId) const { return ::zelk::loadIconResource(resourceId); }
    // 1: begin the wait cursor, -1: end it, 0: put it back after something changed it.
    void DoWaitCursor(int code);

    const char* appName() const;
    const char* registryKey() const;
    // Sets the application name from argv[0] unless the constructor was given one.
    void initApplicationName(const char* argv0);

    CWnd* m_pMainWnd = nullptr;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

CWinApp* AfxGetApp();

// The program's start: see CWinApp. Never returns.
[[noreturn]] void AfxWinMain(int argc, char** argv);
// InitInstance, then Run or ExitInstance: the exit code, without ending the process
// (AfxWinMain and tests). A QApplication must exist.
int runApplication(CWinApp& app);
// Ends the process at once with the code: flushes the profile and the C streams, then
// std::_Exit, so nothing a running worker uses is destroyed. Any thread.
[[noreturn]] void AfxEndProcess(int code);

// The default device password setting, "Device/DefaultPassword" of the application's
// profile, read without writing it; "qrnv" when absent. A PasswordSource for the engine.
// Nothing logs or shows the value.
std::string profileDefaultDevicePassword();

}  // namespace zelk
