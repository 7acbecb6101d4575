// The discovery worker: the program's second thread. It sets up the discovery socket,
// asks for the adapter when the host has several addresses, and runs one discovery pass at
// start and one per refresh signal, posting FinishedDiscovery after each.
//
// Threads: startDiscoveryWorker and stopDiscoveryWorker run on the UI thread, which owns
// g_stopMutex while the worker may run. The worker reaches the windows only through the
// UiBridge and never waits for the UI thread while it holds g_deviceLock.
// g_discoverySocket is set once during set-up (under g_deviceLock); afterwards it and
// g_packetBuffer are used only under g_deviceLock.
//
// Changing the adapter: requestAdapterChange may be called from any thread at any time and
// returns at once. The worker takes the request before its next pass: it opens a new socket
// bound to the new choice, swaps it in under g_deviceLock and closes the old one (a bound
// socket cannot be unbound or bound again). A failure is not fatal: the worker goes on
// through the socket it had, and hands the failure over with the pass that follows.
//
// Stopping: stopDiscoveryWorker releases g_stopMutex and wakes the worker, which then ends
// at its stop test without running another pass. It does not wait: a pass under way at
// close runs on. The objects the worker uses are never destroyed, so the application may
// end the process at any moment (it does so without running static destructors).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

#include "net/auto_reset_event.h"
#include "net/discovery_pass.h"
#include "net/discovery_socket.h"
#include "net/search_sockets.h"
#include "net/stop_mutex.h"
#include "protocol/packet_format.h"

namespace zelk {

// Read them only after static initialisation.
extern const unsigned UpdateDiscovery;    // registered "UpdateDiscovery"
extern const unsigned FinishedDiscovery;  // registered "FinishedDiscovery"

extern int g_discoverySocket;  // -1 until the worker has created it
extern std::array<std::uint8_t, kPacketBufferSize> g_packetBuffer;
extern char g_errorText[256];

// Auto-reset; the worker arms it when it starts, so its first pass runs at once.
extern AutoResetEvent& g_refreshEvent;
extern StopMutex& g_stopMutex;
// The running worker, or a thread object that is not joinable when none is recorded.
extern std::thread& g_workerThread;

// What the discovery socket asks for as its receive buffer: room for a burst of 10,000
// replies while the pass drains them.
inline constexpr int kDiscoveryReceiveBufferRequest = 8 << 20;

void startDiscoveryWorker();
void stopDiscoveryWorker();
int discoveryWorkerMain();

// The next pass goes out through this adapter (host order; 0: the system's choice;
// kAllAdapters: every usable adapter). Does not start a pass; a later request replaces one
// not yet taken.
void requestAdapterChange(std::uint32_t hostOrder);

struct AdapterChangeFailure {
    std::uint32_t requested;  // host order; 0 for the system's choice
    DiscoverySocketFailure failure;
};

// What the worker hands over with each FinishedDiscovery.
struct WorkerPassEnd {
    DiscoveryPassStats stats;
    // The change of adapter taken just before this pass failed; the pass went out through
    // the sockets kept. Only the pass that followed the change carries it.
    std::optional<AdapterChangeFailure> adapterChangeFailure;
    // The reply port (Discovery/ReplyPort) could not be bound when the sockets in use were
    // opened, so they listen on any port. Carried by every pass through those sockets.
    std::optional<ReplyPortFailure> replyPortFailure;
};
// Any thread: the worker's last pass; set before its FinishedDiscovery is posted.
WorkerPassEnd lastWorkerPassEnd();

// For tests and orderly shutdowns: waits up to timeout for the last started worker to
// return; true when it has (or none was started).
bool waitForDiscoveryWorkerEnd(std::chrono::milliseconds timeout);

// Tests only, after the worker has ended: closes the discovery socket and puts the worker's
// state back as it is at program start, so that another worker can be started.
void resetDiscoveryWorkerForTest();

}  // namespace zelk
