#include "net/discovery_worker.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "net/adapter_set.h"
#include "net/discovery_options.h"
#include "net/discovery_pass.h"
#include "net/discovery_socket.h"
#include "net/local_adapters.h"
#include "net/search_sockets.h"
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

struct PassEndSlot {
    std::mutex lock;
    WorkerPassEnd passEnd;
};
PassEndSlot& passEndSlot() {
    static auto* slot = new PassEndSlot;
    return *slot;
}

void recordPassEnd(WorkerPassEnd passEnd) {
    PassEndSlot& slot = passEndSlot();
    std::lock_guard lock(slot.lock);
    slot.passEnd = std::move(passEnd);
}

// The current choice as a host-order address, 0 for the system's routing or kAllAdapters.
std::uint32_t currentChoice() {
    if (searchingAllAdapters()) return kAllAdapters;
    return getChosenAdapter().value_or(0);
}

// Before a pass: takes a pending change of adapter. boundTo is the current choice. A
// failure leaves the sockets and the choice as they were.
std::optional<AdapterChangeFailure> applyAdapterChange(SearchSockets& sockets,
                                                       std::uint32_t& boundTo) {
    const std::int64_t request = g_requestedAdapter.exchange(kNoRequest);
    if (request == kNoRequest) return std::nullopt;
    const auto wanted = static_cast<std::uint32_t>(request);
    // All adapters are opened afresh: the usable ones may have changed since.
    if (wanted == boundTo && wanted != kAllAdapters) {
        setChosenAdapter(boundTo);
        return std::nullopt;
    }
    SearchSockets fresh;
    if (auto failure = openSearchSockets(wanted, discoveryOptions().replyPort, fresh)) {
        // The probe binds to the chosen adapter too: keep it on the one discovery uses.
        setChosenAdapter(boundTo);
        return AdapterChangeFailure{wanted, std::move(*failure)};
    }
    {
        // An address assignment uses the sockets under the lock; it never sees the old ones
        // closed under it.
        std::lock_guard lock(g_deviceLock);
        publishSearchSockets(fresh);
    }
    closeSearchSockets(sockets);
    sockets = std::move(fresh);
    boundTo = wanted;
    setChosenAdapter(wanted);
    return std::nullopt;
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

    // The first socket is opened before the dialog, so that a host without sockets says so
    // at once; it is the one kept when the search goes by the system's routing.
    int socket = -1;
    if (const auto failure = openDiscoverySocket(socket)) failSetUp(*failure);
    {
        std::lock_guard lock(g_deviceLock);
        g_discoverySocket = socket;
    }

    if (getLocalAddressCount() > 1) uiBridge().runAdapterDialog();

    SearchSockets sockets;
    std::uint32_t boundTo = currentChoice();
    const std::uint16_t replyPort = discoveryOptions().replyPort;
    if (const auto failure = openSearchSockets(boundTo, replyPort, sockets, socket))
        failSetUp(*failure);
    {
        std::lock_guard lock(g_deviceLock);
        publishSearchSockets(sockets);
    }

    for (;;) {
        if (stopRequested()) return 0;
        g_refreshEvent.wait();
        // The stop wakes the worker too; a close must not cost another pass.
        if (stopRequested()) return 0;
        auto changeFailure = applyAdapterChange(sockets, boundTo);
        DiscoveryPassStats stats = runDiscoveryPass(sockets.sockets);
        recordPassEnd({std::move(stats), std::move(changeFailure), sockets.replyPortFailure});
        uiBridge().postMessage(FinishedDiscovery);
    }
}

void startDiscoveryWorker() {
    if (g_workerThread.joinable()) return;  // one worker per run; a second start would hang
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

WorkerPassEnd lastWorkerPassEnd() {
    PassEndSlot& slot = passEndSlot();
    std::lock_guard lock(slot.lock);
    return slot.passEnd;
}

bool waitForDiscoveryWorkerEnd(std::chrono::milliseconds timeout) {
    WorkerState& state = workerState();
    std::unique_lock lock(state.lock);
    return state.changed.wait_for(lock, timeout, [&] { return !state.running; });
}

void resetDiscoveryWorkerForTest() {
    std::lock_guard lock(g_deviceLock);
    closePublishedSearchSockets();
    recordPassEnd({});
    g_refreshEvent.reset();
    setChosenAdapter(0);
    g_requestedAdapter.store(kNoRequest);
}

}  // namespace zelk
