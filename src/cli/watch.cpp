/*
 * Searches at an interval and prints what differs between each search and the one before as JSON
 * lines. Each round fills now, enters it in the device book, compares it with before, prints, and
 * swaps the two lists. A flag set by the signal handler is shared by the loop and the pause and
 * ends the watch with success; a search that fails ends it with the network exit code.
 */
#include "cli/watch.h"

#include <signal.h>

#include <atomic>
#include <ctime>
#include <ostream>
#include <thread>
#include <vector>

#include "book/book_file.h"
#include "cli/book_commands.h"
#include "cli/discovery_session.h"
#include "cli/exit_codes.h"
#include "cli/zelkctl.h"
#include "export/device_export.h"
#include "export/device_text.h"
#include "registry/search_comparison.h"

namespace zelk::cli {
namespace {

std::atomic<bool> g_stopWatching{false};
// A signal handler may touch an atomic only if it is lock-free: with a lock inside, the handler
// could wait for the very thread it interrupted.
static_assert(std::atomic<bool>::is_always_lock_free);

void stopWatching(int) {
    g_stopWatching.store(true);
}

// The handlers are the process's own while the watch runs, and put back after it.
class StopSignals {
  public:
    StopSignals() {
        // Cleared before the handlers go in: a stop left from an earlier watch would end this one
        // at once, and clearing later could lose a signal that has just come.
        g_stopWatching.store(false);
        struct sigaction action {};
        action.sa_handler = stopWatching;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_savedInt);
        sigaction(SIGTERM, &action, &m_savedTerm);
    }
    ~StopSignals() {
        sigaction(SIGINT, &m_savedInt, nullptr);
        sigaction(SIGTERM, &m_savedTerm, nullptr);
    }

  private:
    struct sigaction m_savedInt {};
    struct sigaction m_savedTerm {};
};

// Written without braces, so that an event and its "old" object share the same keys and the caller
// can add its own around them.
std::string fields(const DeviceRecord& device) {
    const DeviceTexts texts = deviceTexts(device);
    return "\"ip\": " + jsonString(texts.ip) + ", \"mask\": " + jsonString(texts.mask) +
           ", \"gateway\": " + jsonString(texts.gateway) + ", \"name\": " + jsonString(texts.name) +
           ", \"product\": " + jsonString(texts.product) +
           ", \"model_code\": " + std::to_string(texts.modelCode);
}

std::string eventLine(const char* event, const std::string& time, const DeviceRecord& device,
                      const DeviceBook& book, const DeviceRecord* old) {
    char mac[kMacTextSize];
    std::string line = "{\"event\": " + jsonString(event) + ", \"time\": " + jsonString(time) +
                       ", \"mac\": " + jsonString(formatMac(device.mac, mac)) + ", " +
                       fields(device) + ", \"label\": " + jsonString(book.labelOf(device.mac)) +
                       ", \"note\": " + jsonString(book.noteOf(device.mac));
    if (old) line += ", \"old\": {" + fields(*old) + "}";
    return line + "}\n";
}

// Sleeps for the interval, or less when a stop signal comes.
void pause(std::chrono::milliseconds interval) {
    // Sleeps in steps of 50 ms, so a stop is noticed after about one step even when the interval
    // is long. The steady clock keeps a change of the system's time out of the wait.
    const auto until = std::chrono::steady_clock::now() + interval;
    while (!g_stopWatching.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace

int watchDevices(DiscoverySession& session, std::chrono::milliseconds interval,
                 const std::string& adapter, CliStreams& io) {
    const StopSignals signals;
    std::vector<DeviceRecord> before, now;
    while (!g_stopWatching.load()) {
        if (!session.discover(now)) return ExitNetworkSetUp;
        // A pass that a stop interrupted may have been cut short: its "gone" would be false.
        if (g_stopWatching.load()) break;
        const DeviceBook book = rememberSearch(now, adapter, io.err);
        const std::string time = bookTimeText(std::time(nullptr));
        const SearchComparison comparison = compareSearches(before, now);
        for (std::size_t i : comparison.added)
            io.out << eventLine("added", time, now[i], book, nullptr);
        for (const auto& changed : comparison.changed)
            io.out << eventLine("changed", time, now[changed.after], book, &before[changed.before]);
        // A device that is gone has no entry in now: these indexes point into before, those of
        // added into now.
        for (std::size_t i : comparison.gone)
            io.out << eventLine("gone", time, before[i], book, nullptr);
        io.out.flush();
        // Swapped only after printing, as the lines above read both lists by index.
        before.swap(now);
        pause(interval);
    }
    return ExitSuccess;
}

}  // namespace zelk::cli
