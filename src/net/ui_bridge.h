// What the network engine asks of the windows, without knowing them: the one contract every
// bridge implements (the window's, zelkctl's, the headless default and the tests' own).
//
// Threads: postMessage may be called from any thread and never waits for the UI thread.
// showErrorBox and runAdapterDialog are called from the worker thread without g_deviceLock
// held and may block it until the box or dialog is closed. exitProcess ends the whole
// process with the given code.
//
// The two messages:
// - UpdateDiscovery: replies were stored since the last one. A pass posts it with
//   g_deviceLock held, after each batch of replies it stored, which under a flood is
//   thousands of times a second: a bridge returns at once, takes no lock the UI thread may
//   hold, and coalesces or throttles as its receiver needs. Nothing is owed back; no later
//   post depends on what a bridge did with an earlier one.
// - FinishedDiscovery: posted by the worker after each pass, with g_deviceLock free (a
//   bridge may take it to copy the list). lastWorkerPassEnd() (discovery_worker.h) then
//   holds what the worker hands over with it: the pass's figures and what failed in
//   setting up its sockets.
//
// List clears are counted where the list is cleared (deviceListClears(), device_list.h), so
// a bridge that copies the list can tell a copy made before the last clear.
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
