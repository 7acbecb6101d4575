/*
 * Makes a bridge for one test with ip commands run through the shell, and deletes it in the
 * destructor. The helpers tie it to a simulator: one starts the devices behind its address, the
 * other changes the adapter from a background thread when a log line appears.
 */
#include "support/temporary_adapter.h"

#include <arpa/inet.h>

#include <cstdlib>

#include "support/netns_guard.h"
#include "support/simulator_process.h"

namespace zelk::test {
namespace {

bool run(const std::string& command) {
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}

}  // namespace

TemporaryAdapter::TemporaryAdapter(int n)
    : m_name("zelkadapter" + std::to_string(n)), m_address("10.200." + std::to_string(n) + ".1") {
    requireNetworkNamespace();     // never the machine's own interfaces
    run("ip link del " + m_name);  // left by a test that ended early
    // The chain stops at the first command that fails, so m_ready means that all three worked.
    m_ready = run("ip link add " + m_name + " type bridge") &&
              run("ip addr add " + m_address + "/24 dev " + m_name) &&
              run("ip link set " + m_name + " up");
}

TemporaryAdapter::~TemporaryAdapter() {
    // After Change::Remove this finds nothing to delete; its result is not looked at.
    run("ip link del " + m_name);
}

std::uint32_t TemporaryAdapter::hostOrder() const {
    return ntohl(inet_addr(m_address.c_str()));
}

bool TemporaryAdapter::apply(Change change) const {
    switch (change) {
        case Change::Remove:
            return run("ip link del " + m_name);
        case Change::SetDown:
            return run("ip link set " + m_name + " down");
        case Change::RemoveAddress:
            return run("ip addr del " + m_address + "/24 dev " + m_name);
    }
    return false;
}

::testing::AssertionResult startBehind(SimulatorProcess& sim, const TemporaryAdapter& adapter,
                                       std::vector<std::string> args) {
    if (!adapter.ready()) return ::testing::AssertionFailure() << adapter.name() << " not made";
    args.insert(args.end(), {"--interface-address", adapter.address()});
    return sim.start(args);
}

std::future<bool> applyAfter(SimulatorProcess& sim, std::string what,
                             const TemporaryAdapter& adapter, TemporaryAdapter::Change change) {
    // The search starts at the first log line, so a line logged earlier triggers the change at
    // once. Without a match the adapter stays as it is and the future gives false.
    return std::async(std::launch::async, [&sim, what = std::move(what), &adapter, change] {
        return sim.waitForLine(what, std::chrono::seconds(10)) && adapter.apply(change);
    });
}

}  // namespace zelk::test
