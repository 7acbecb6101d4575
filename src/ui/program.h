// The program's start and end, around the main window.
//
// Start: the names that locate the settings file, the translators for the system's
// language, then startProgram: the socket-layer check, the password setting, the main
// window (made once, never deleted: the worker posts to it), the bridge, and last the
// discovery worker, so that everything it posts has a window to go to.
//
// End: closing the window stops the worker without waiting for it and ends the process at
// once through endProcess, which writes out what is pending and exits without running
// static destructors, since a pass may still be using g_deviceLock, the socket and the
// packet buffer.
//
// Threads: UI thread, but endProcess may be called from any thread.
#pragma once

class QCoreApplication;

namespace zelk {

class MainWindow;

// Organisation, application name and version of the application object.
void setProgramNames();
// Qt's own translations and the program's, for the system's language; none for English.
void installTranslations(QCoreApplication& application);

// The stand-in for the socket layer's start: whether this process can make an IPv4
// datagram socket (made and closed at once; nothing is sent). Tests replace the check.
using SocketLayerCheck = bool (*)();
bool socketLayerAvailable();
void setSocketLayerCheck(SocketLayerCheck check);

class DeviceActions;
// The window's Configure and Set IP Address lead to the device actions, which learn the
// listed devices at every rebuild; a new search they start shows in the window.
void connectDeviceActions(MainWindow* window, DeviceActions* actions);

// Null when the program must end at once (the socket layer is missing; the user has been
// told). Otherwise the main window is shown and the worker runs.
MainWindow* startProgram();

[[noreturn]] void endProcess(int code);

}  // namespace zelk
