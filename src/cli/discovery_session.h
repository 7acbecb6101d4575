// zelkctl's use of the engine: the discovery sockets (one per usable adapter by default, or
// those of the --adapter values), one discovery pass whose devices come back in the
// window's order, and the engine's reports written to standard error instead of boxes.
//
// One session at a time per process: it publishes its sockets, which the address assignment
// picks from by the device's adapter, and a single adapter as the chosen one, which the
// probe binds to.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "net/adapter_loss.h"
#include "net/search_sockets.h"
#include "net/ui_bridge.h"
#include "protocol/device_record.h"
#include "registry/device_list.h"
#include "registry/device_ordering.h"

namespace zelk::cli {

// An --adapter value: a local IPv4 address or an interface name (its first IPv4 address).
// The result is in host order; error says why there is none.
std::optional<std::uint32_t> resolveAdapter(std::string_view value, std::string& error);

// The adapters a command searches: every usable one, or the addresses given (host order).
struct AdapterSelection {
    bool all = true;
    std::vector<std::uint32_t> addresses;
};
// No value, or "all", is every usable adapter; otherwise each value as resolveAdapter has it.
std::optional<AdapterSelection> resolveAdapters(const std::vector<std::string>& values,
                                                std::string& error);

// The engine's boxes become "zelkctl: ..." lines; nothing is posted, no dialog runs.
class ConsoleUiBridge final : public UiBridge {
  public:
    explicit ConsoleUiBridge(std::ostream& err) : m_err(err) {}
    void postMessage(unsigned) override {}
    void showErrorBox(std::string_view text, std::string_view caption) override;
    void runAdapterDialog() override {}
    [[noreturn]] void exitProcess(int code) override;

    bool errorShown() const { return m_errorShown; }

  private:
    std::ostream& m_err;
    bool m_errorShown = false;
};

// "the adapter zelkadapter1 (10.200.1.1) went away", for the end of a sentence's start.
std::string lostAdapterText(const std::string& name, std::uint32_t hostOrder, AdapterLoss loss);

class DiscoverySession {
  public:
    explicit DiscoverySession(std::ostream& err);
    ~DiscoverySession();
    DiscoverySession(const DiscoverySession&) = delete;
    DiscoverySession& operator=(const DiscoverySession&) = delete;

    // Opens the sockets of the adapters, with the replies to come to replyPort (0: any). On
    // failure, a reply port that cannot be bound included, the cause is written to err and
    // false returned (exit code 3).
    // With TakenPort::ListenOnAny a reply port held by another program is no failure: the
    // sockets listen on any port and sockets().replyPortFailure says so (for doctor).
    enum class TakenPort { Fail, ListenOnAny };
    bool open(const AdapterSelection& adapters, std::uint16_t replyPort = 0,
              TakenPort taken = TakenPort::Fail);
    bool open(std::optional<std::uint32_t> adapter);
    // One discovery pass; every device that answered, sorted as the window sorts by column.
    // False when the pass's wait failed or an adapter went away or down during it (already
    // reported: exit code 3). The pointers stay valid until the
    // session's next discover or its end. A pass cut at its bound while devices still
    // answered, and a device that answered on several adapters, are said on err.
    bool discover(std::vector<const DeviceRecord*>& sorted, DeviceColumn column);
    // The same by address, as copies of the records (for the commands that look one up).
    bool discover(std::vector<DeviceRecord>& devices);
    const SearchSockets& sockets() const { return m_sockets; }

  private:
    std::ostream& m_err;
    ConsoleUiBridge m_bridge;
    SearchSockets m_sockets;
    DeviceSnapshot m_found;  // the last discover's records
};

}  // namespace zelk::cli
