// The discovery worker: the program's second thread. It sets up the discovery socket,
// asks for the adapter when the host has several addresses, and runs one discovery pass at
// start and one per refresh signal, posting FinishedDiscovery after each.
//
// Threads: startDiscoveryWorker and stopDiscoveryWorker run on the UI thread, which owns
// g_stopMutex while the worker may run. The worker reaches the windows only through the
// UiBridge. g_discoverySocket and g_packetBuffer are used only under g_deviceLock.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "protocol/packet_format.h"

namespace zelk {

extern const unsigned UpdateDiscovery;    // registered "UpdateDiscovery"
extern const unsigned FinishedDiscovery;  // registered "FinishedDiscovery"

extern int g_discoverySocket;  // -1 until the worker has created it
extern std::array<std::uint8_t, kPacketBufferSize> g_packetBuffer;
extern char g_errorText[256];

void startDiscoveryWorker();
void stopDiscoveryWorker();
int discoveryWorkerMain();

}  // namespace zelk
