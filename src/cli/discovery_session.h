// zelkctl's use of the engine: the discovery socket (bound to --adapter when one is given,
// otherwise left to routing), one discovery pass whose devices come back in the window's
// order, and the engine's reports written to standard error instead of boxes.
//
// One session at a time per process: it installs its socket as g_discoverySocket, which the
// address assignment uses, and the adapter as the chosen one, which the probe binds to.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "net/ui_bridge.h"
#include "protocol/device_record.h"
#include "registry/device_list.h"
#include "registry/device_ordering.h"

namespace zelk::cli {

// An --adapter value: a local IPv4 address or an interface name (its first IPv4 address).
// The result is in host order; error says why there is none.
std::optional<std::uint32_t> resolveAdapter(std::string_view value, std::string& error);

// The engine's boxes become "zelkctl: ..." lines; nothing is posted, no dialog runs.
class ConsoleUiBridge final : public UiBridge {
  public:
    explicit ConsoleUiBridge(std::ostream& err) : m_err(err) {}
    void postMessage(unsigned message) override;
    void showErrorBox(std::string_view text, std::string_view caption) override;
    void runAdapterDialog() override {}
    [[noreturn]] void exitProcess(int code) override;

    bool errorShown() const { return m_errorShown; }
    int storedReplies() const { return m_storedReplies; }

  private:
    std::ostream& m_err;
    bool m_errorShown = false;
    int m_storedReplies = 0;
};

class DiscoverySession {
  public:
    explicit DiscoverySession(std::ostream& err);
    ~DiscoverySession();
    DiscoverySession(const DiscoverySession&) = delete;
    DiscoverySession& operator=(const DiscoverySession&) = delete;

    // Opens the socket, bound to the adapter (host order) when one is given. On failure the
    // cause is written to err and false returned (exit code 3).
    bool open(std::optional<std::uint32_t> adapter);
    // One discovery pass; every device that answered, sorted as the window sorts by column.
    // False when the pass's wait failed (already reported). The pointers stay valid until the
    // session's next discover or its end.
    bool discover(std::vector<const DeviceRecord*>& sorted, DeviceColumn column);
    // The same by address, as copies of the records (for the commands that look one up).
    bool discover(std::vector<DeviceRecord>& devices);

  private:
    std::ostream& m_err;
    ConsoleUiBridge m_bridge;
    int m_socket = -1;
    DeviceSnapshot m_found;  // the last discover's records
};

}  // namespace zelk::cli
