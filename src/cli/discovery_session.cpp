/*
 * Runs the engine's device search for a command. Adapter values are first resolved to host-order
 * addresses; a session then opens sockets for them, publishes these under g_deviceLock and runs
 * passes whose records it shares from the global device list. Engine errors and the session's own
 * findings are written as lines to err. open comes before discover, which searches through the
 * sockets that open stored, and the destructor takes back what the session published and
 * installed.
 */
#include "cli/discovery_session.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "export/device_text.h"
#include "net/adapter_set.h"
#include "net/discovery_options.h"
#include "net/discovery_pass.h"
#include "net/discovery_socket.h"
#include "net/discovery_worker.h"
#include "net/local_adapters.h"
#include "net/socket_api.h"
#include "protocol/address_text.h"
#include "registry/device_list.h"

namespace zelk::cli {
namespace {

std::string adapterList(const std::vector<LocalAdapter>& adapters) {
    if (adapters.empty()) return "this host has no IPv4 adapter that is up, loopback aside";
    std::string list = "this host's adapters:";
    for (const LocalAdapter& adapter : adapters)
        list += " " + adapter.name + " (" + adapterAddressText(adapter.hostOrder) + ")";
    return list;
}

// The Bind and MulticastInterface texts end without an object, since the callers add one: open
// appends the adapter's address, or \"it\" for an adapter that is left out.
const char* stepText(DiscoverySocketStep step) {
    switch (step) {
        case DiscoverySocketStep::Startup:
            return "the socket layer could not be started";
        case DiscoverySocketStep::Open:
            return "cannot open the UDP discovery socket";
        case DiscoverySocketStep::Bind:
            return "cannot bind the discovery socket to";
        case DiscoverySocketStep::MulticastInterface:
            return "cannot send multicast through";
    }
    return "";
}

}  // namespace

std::optional<std::uint32_t> resolveAdapter(std::string_view value, std::string& error) {
    const std::vector<LocalAdapter> adapters = getLocalAdapters();
    // An address is tried first, so a value that parses as one is never looked up as an interface
    // name, even when no adapter has that address.
    if (const auto address = parseAdapterAddress(value)) {
        const std::uint32_t hostOrder = *address;
        for (const LocalAdapter& adapter : adapters)
            if (adapter.hostOrder == hostOrder) return hostOrder;
        error = "adapter " + std::string(value) + " is not an address of this host (" +
                adapterList(adapters) + ")";
        return std::nullopt;
    }
    // An interface with several addresses gives the one that getLocalAdapters lists first.
    for (const LocalAdapter& adapter : adapters)
        if (adapter.name == value) return adapter.hostOrder;
    error = "adapter \"" + visibleText(toValidUtf8(value)) +
            "\" is neither an address of this host nor an interface with an IPv4 address that "
            "is up (" +
            adapterList(adapters) + ")";
    return std::nullopt;
}

std::optional<AdapterSelection> resolveAdapters(const std::vector<std::string>& values,
                                                std::string& error) {
    AdapterSelection selection;
    // The word \"all\" counts only as the sole value; beside others it is looked up like an
    // adapter name.
    if (values.empty() || (values.size() == 1 && values.front() == "all")) return selection;
    selection.all = false;
    for (const std::string& value : values) {
        const auto address = resolveAdapter(value, error);
        if (!address) return std::nullopt;
        // The same adapter may be given twice, say by name and by address. It is kept once, or
        // open would open sockets for it twice.
        if (std::find(selection.addresses.begin(), selection.addresses.end(), *address) ==
            selection.addresses.end())
            selection.addresses.push_back(*address);
    }
    return selection;
}

void ConsoleUiBridge::showErrorBox(std::string_view text, std::string_view) {
    m_errorShown = true;
    // The engine's texts span lines; one line per report reads better on a terminal.
    std::string line;
    // A newline becomes a space unless the line is still empty or already ends in one, so
    // \"a\\n\\nb\" is written as \"a b\".
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    m_err << "zelkctl: " << line << '\n';
}

void ConsoleUiBridge::exitProcess(int code) {
    // _Exit runs no destructors or exit handlers and need not flush streams, so what was reported
    // has to be flushed first.
    m_err.flush();
    std::_Exit(code);
}

DiscoverySession::DiscoverySession(std::ostream& err) : m_err(err), m_bridge(err) {
    // The engine gets a pointer to a member, so the destructor must uninstall it before m_bridge
    // is destroyed.
    setUiBridge(&m_bridge);
}

DiscoverySession::~DiscoverySession() {
    {
        // The lock covers closing, publishing again and clearing the list, so that code taking the
        // same lock does not see a half-finished end of the session.
        std::lock_guard lock(g_deviceLock);
        closeSearchSockets(m_sockets);
        publishSearchSockets(m_sockets);
        g_deviceList.clear();
    }
    setChosenAdapter(0);
    setUiBridge(nullptr);
}

bool DiscoverySession::open(std::optional<std::uint32_t> adapter) {
    // Without an adapter the selection keeps its default, which is every usable one.
    AdapterSelection selection;
    if (adapter) selection = {false, {*adapter}};
    return open(selection);
}

bool DiscoverySession::open(const AdapterSelection& adapters, std::uint16_t replyPort,
                            TakenPort taken) {
    std::vector<std::uint32_t> choices = adapters.addresses;
    // All adapters count as a single choice, so the loop runs once for them, but once per address
    // for a selection.
    if (adapters.all) choices = {kAllAdapters};
    for (const std::uint32_t choice : choices) {
        SearchSockets opened;
        // A failure here ends the whole open. Sockets of earlier choices are already in m_sockets,
        // which the destructor closes.
        if (const auto failure = openSearchSockets(choice, replyPort, opened)) {
            m_err << "zelkctl: " << stepText(failure->step);
            if (failure->step == DiscoverySocketStep::Bind ||
                failure->step == DiscoverySocketStep::MulticastInterface)
                m_err << " adapter " << adapterAddressText(choice);
            if (failure->systemError) m_err << ": " << std::strerror(failure->systemError);
            m_err << '\n';
            return false;
        }
        for (SearchSocket& socket : opened.sockets) m_sockets.sockets.push_back(std::move(socket));
        // An adapter that fails on its own does not end the open: it is reported, kept in
        // m_sockets.failed, and the others go on.
        for (AdapterSocketFailure& failed : opened.failed) {
            m_err << "zelkctl: " << failed.adapter.name << " ("
                  << adapterAddressText(failed.adapter.hostOrder)
                  << ") is left out: " << stepText(failed.failure.step)
                  << " it: " << std::strerror(failed.failure.systemError) << '\n';
            m_sockets.failed.push_back(std::move(failed));
        }
        if (opened.replyPortFailure && taken == TakenPort::ListenOnAny) {
            m_sockets.replyPortFailure = opened.replyPortFailure;
        } else if (opened.replyPortFailure) {
            m_err << "zelkctl: cannot bind the reply port " << opened.replyPortFailure->port << ": "
                  << std::strerror(opened.replyPortFailure->systemError)
                  << " (another program may hold it)\n";
            closeSearchSockets(m_sockets);
            return false;
        }
    }
    m_sockets.allAdapters = adapters.all;
    // One address becomes the chosen adapter, two or more give 0, and a search of all gives
    // kAllAdapters.
    setChosenAdapter(adapters.all ? kAllAdapters : choices.size() == 1 ? choices.front() : 0);
    // Published only after every choice has opened, so a failed open never publishes a partial
    // set.
    std::lock_guard lock(g_deviceLock);
    publishSearchSockets(m_sockets);
    return true;
}

bool DiscoverySession::discover(std::vector<DeviceRecord>& devices) {
    std::vector<const DeviceRecord*> found;
    const bool passed = discover(found, ColumnAddress);
    devices.clear();
    devices.reserve(found.size());
    for (const DeviceRecord* record : found) devices.push_back(*record);
    return passed;
}

bool DiscoverySession::discover(std::vector<const DeviceRecord*>& sorted, DeviceColumn column) {
    {
        // Emptied first, so that the result holds only devices that answer this pass.
        std::lock_guard lock(g_deviceLock);
        g_deviceList.clear();
    }
    const bool failedBefore = m_bridge.errorShown();
    runDiscoveryPass(m_sockets.sockets);
    {
        // Keys are sorted, not the 540-byte records, and the list stays where it is (no pass
        // runs again before the session's next discover).
        std::lock_guard lock(g_deviceLock);
        // The pointers in sorted lead into this snapshot, which is why it is kept in a member and
        // not a local. Replacing it ends the validity of earlier results.
        m_found = g_deviceList.share();
        const DeviceRecords& records = *m_found;
        const std::vector<std::uint32_t> order = sortedPositions(records, column);
        sorted.clear();
        sorted.reserve(order.size());
        // With order {2, 0, 1} sorted points to records 2, 0 and 1; the records themselves do not
        // move.
        for (std::uint32_t position : order) sorted.push_back(&records[position]);
    }
    const DiscoveryPassStats stats = lastDiscoveryPassStats();
    if (stats.endedByDeadline)
        m_err << "zelkctl: the search stopped after "
              << std::chrono::duration_cast<std::chrono::seconds>(passBound()).count()
              << " s while devices were still answering; search again, or give list --wait "
                 "SECONDS\n";
    // Only a notice: an answer on several adapters does not change the return value.
    for (const DeviceRecord* device : sorted) {
        if (!answeredOnSeveral(device->answeredOn)) continue;
        char mac[kMacTextSize];
        m_err << "zelkctl: " << formatMac(device->mac, mac) << " answered on "
              << joinAdapterNames(searchAdapterNames(device->answeredOn))
              << " (a bridged or looped network)\n";
    }
    // Fewer devices, or none, is then the adapter's doing, not the devices' nor a firewall's.
    bool adapterLost = false;
    // Every lost adapter is reported before returning. The result is then false, yet sorted still
    // holds the devices that did answer.
    for (const AdapterPassStats& adapter : stats.adapters) {
        if (adapter.lost == AdapterLoss::None) continue;
        m_err << "zelkctl: " << lostAdapterText(adapter.name, adapter.hostOrder, adapter.lost)
              << " during the search\n";
        adapterLost = true;
    }
    return m_bridge.errorShown() == failedBefore && !adapterLost;
}

std::string lostAdapterText(const std::string& name, std::uint32_t hostOrder, AdapterLoss loss) {
    return "the adapter " + visibleText(toValidUtf8(name)) + " (" + adapterAddressText(hostOrder) +
           ") " + adapterLossText(loss);
}

}  // namespace zelk::cli
