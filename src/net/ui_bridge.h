// What the network engine asks of the windows, without knowing them (the Qt layer
// implements it). The engine never waits for the UI thread while it holds g_deviceLock:
// the UI thread may itself be waiting for that lock.
//
// Threads: postMessage may be called from any thread and returns at once; the message is
// delivered later, in order, on the UI thread. showErrorBox and runAdapterDialog are
// called from the worker thread and block it until the box or dialog, run on the UI
// thread, is closed. exitProcess ends the whole process with the given code.
#pragma once

#include <string_view>

namespace zelk {

// Process-wide name-to-id registry of window messages: the same name always yields the
// same id, different names different ids (from 0xC000 up).
unsigned registerWindowMessage(std::string_view name);

class UiBridge {
  public:
    virtual ~UiBridge() = default;
    // Posts a registered message to the main window, both parameters 0.
    virtual void postMessage(unsigned message) = 0;
    // A box with no owner, the given caption and one OK button.
    virtual void showErrorBox(std::string_view text, std::string_view caption) = 0;
    // The Choose Adapter for Discovery dialog, modal; its choice is recorded by the dialog.
    virtual void runAdapterDialog() = 0;
    [[noreturn]] virtual void exitProcess(int code) = 0;
};

// Installed once before the worker starts; the engine reaches the windows only through it.
void setUiBridge(UiBridge* bridge);
UiBridge& uiBridge();

}  // namespace zelk
