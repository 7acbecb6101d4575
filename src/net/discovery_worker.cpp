#include "net/discovery_worker.h"

#include <arpa/inet.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "net/discovery_pass.h"
#include "net/discovery_socket.h"
#include "net/local_adapters.h"
#include "net/socket_api.h"
#include "net/ui_bridge.h"
#include "registry/device_list.h"

namespace zelk {

const unsigned UpdateDiscovery = registerWindowMessage("UpdateDiscovery");
const unsigned FinishedDiscovery = registerWindowMessage("FinishedDiscovery");

int g_discoverySocket = -1;
std::array<std::uint8_t, kPacketBufferSize> g_packetBuffer{};
char g_errorText[256];

// Made once and never destroyed: a worker may still be using them while the process ends.
AutoResetEvent& g_refreshEvent = *new AutoResetEvent;
StopMutex& g_stopMutex = *new StopMutex;
std::thread& g_workerThread = *new std::thread;

namespace {

// Whether the last started worker has returned, for waitForDiscoveryWorkerEnd.
struct WorkerState {
    std::mutex lock;
    std::condition_variable changed;
    bool running = false;
};
WorkerState& workerState() {
    static auto* state = new WorkerState;
    return *state;
}

// A change of adapter asked for and not yet taken: its host-order address, or kNoRequest.
constexpr std::int64_t kNoRequest = -1;
std::atomic<std::int64_t> g_requestedAdapter{kNoRequest};

struct ChangeFailureSlot {
    std::mutex lock;
    std::optional<AdapterChangeFailure> failure;
};
ChangeFailureSlot& changeFailureSlot() {
    static auto* slot = new ChangeFailureSlot;
    return *slot;
}

void recordChangeFailure(std::optional<AdapterChangeFailure> failure) {
    ChangeFailureSlot& slot = changeFailureSlot();
    std::lock_guard lock(slot.lock);
    slot.failure = std::move(failure);
}

// A socket bound to the adapter (host order; 0: unbound), or why there is none.
std::optional<DiscoverySocketFailure> openBoundSocket(std::uint32_t hostOrder, int& socket) {
    if (auto failure = openDiscoverySocket(socket)) return failure;
    if (hostOrder == 0) return std::nullopt;
    if (auto failure = bindDiscoverySocket(socket, htonl(hostOrder))) {
        socketApi().closeSocket(socket);
        socket = -1;
        return failure;
    }
    return std::nullopt;
}

// Before a pass: takes a pending change of adapter. boundTo is the host-order address the
// socket is bound to (0: none).
void applyAdapterChange(int& socket, std::uint32_t& boundTo) {
    const std::int64_t request = g_requestedAdapter.exchange(kNoRequest);
    if (request == kNoRequest) return;
    const auto wanted = static_cast<std::uint32_t>(request);
    if (wanted == boundTo) {
        setChosenAdapter(boundTo);
        recordChangeFailure(std::nullopt);
        return;
    }
    int fresh = -1;
    if (auto failure = openBoundSocket(wanted, fresh)) {
        // The probe binds to the chosen adapter too: keep it on the one discovery uses.
        setChosenAdapter(boundTo);
        recordChangeFailure(AdapterChangeFailure{wanted, std::move(*failure)});
        return;
    }
    {
        // An address assignment uses the socket under the lock; it never sees the old one
        // closed under it.
        std::lock_guard lock(g_deviceLock);
        g_discoverySocket = fresh;
    }
    socketApi().closeSocket(socket);
    socket = fresh;
    boundTo = wanted;
    setChosenAdapter(wanted);
    recordChangeFailure(std::nullopt);
}

void signalRefresh() {
    g_refreshEvent.set();
}

[[noreturn]] void failSetUp(const DiscoverySocketFailure& failure) {
    std::snprintf(g_errorText, sizeof g_errorText, "%s", failure.text.c_str());
    uiBridge().showErrorBox(g_errorText, "Error");
    uiBridge().exitProcess(failure.exitCode);
    std::abort();  // not reached: the attribute is not carried through the virtual call
}

bool stopRequested() {
    if (!g_stopMutex.try_lock()) return false;
    g_stopMutex.unlock();
    return true;
}

}  // namespace

int discoveryWorkerMain() {
    // The event is an object of the program made at start-up (a mutex and a condition
    // variable cannot fail to exist); arming it is all that "creating" it means here.
    g_refreshEvent.set();
    setRefreshSignal(&signalRefresh);

    int socket = -1;
    if (const auto failure = openDiscoverySocket(socket)) failSetUp(*failure);
    {
        std::lock_guard lock(g_deviceLock);
        g_discoverySocket = socket;
    }

    if (getLocalAddressCount() > 1) uiBridge().runAdapterDialog();

    std::uint32_t boundTo = 0;
    if (const auto chosen = getChosenAdapter()) {
        if (const auto failure = bindDiscoverySocket(socket, *chosen)) failSetUp(*failure);
        boundTo = ntohl(*chosen);
    }

    for (;;) {
        if (stopRequested()) return 0;
        g_refreshEvent.wait();
        // The stop wakes the worker too; a close must not cost another pass.
        if (stopRequested()) return 0;
        applyAdapterChange(socket, boundTo);
        runDiscoveryPass(socket);
        uiBridge().postMessage(FinishedDiscovery);
    }
}

void startDiscoveryWorker() {
    if (g_workerThread.joinable()) return;  // one worker per run; a second start would hang
    // An UpdateDiscovery of an earlier worker may have gone with its window, untaken.
    updateDiscoveryHandled();
    g_stopMutex.lock();
    {
        std::lock_guard lock(workerState().lock);
        workerState().running = true;
    }
    g_workerThread = std::thread([] {
        discoveryWorkerMain();
        WorkerState& state = workerState();
        {
            std::lock_guard lock(state.lock);
            state.running = false;
        }
        state.changed.notify_all();
    });
}

void stopDiscoveryWorker() {
    if (!g_workerThread.joinable()) return;
    g_stopMutex.unlock();
    // Not waited for: the process may end while the worker still runs.
    g_workerThread.detach();
    g_refreshEvent.set();
}

void requestAdapterChange(std::uint32_t hostOrder) {
    g_requestedAdapter.store(hostOrder);
}

std::optional<AdapterChangeFailure> takeAdapterChangeFailure() {
    ChangeFailureSlot& slot = changeFailureSlot();
    std::lock_guard lock(slot.lock);
    return std::exchange(slot.failure, std::nullopt);
}

bool waitForDiscoveryWorkerEnd(std::chrono::milliseconds timeout) {
    WorkerState& state = workerState();
    std::unique_lock lock(state.lock);
    return state.changed.wait_for(lock, timeout, [&] { return !state.running; });
}

void resetDiscoveryWorkerForTest() {
    std::lock_guard lock(g_deviceLock);
    if (g_discoverySocket >= 0) socketApi().closeSocket(g_discoverySocket);
    g_discoverySocket = -1;
    g_refreshEvent.reset();
    setChosenAdapter(0);
    g_requestedAdapter.store(kNoRequest);
    recordChangeFailure(std::nullopt);
}

}  // namespace zelk
