// An adapter a test may take away: the bridge zelkadapterN (10.200.N.1/24, up) made in the
// test's namespace and removed again at the end, so that the namespace's own adapters stay
// as netns-run made them for the tests that follow. Needs the rights netns-run gives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <string>
#include <vector>

namespace zelk::test {

class SimulatorProcess;

class TemporaryAdapter {
  public:
    explicit TemporaryAdapter(int n);
    ~TemporaryAdapter();
    TemporaryAdapter(const TemporaryAdapter&) = delete;
    TemporaryAdapter& operator=(const TemporaryAdapter&) = delete;

    bool ready() const { return m_ready; }
    const std::string& name() const { return m_name; }
    const std::string& address() const { return m_address; }  // "10.200.N.1"
    std::uint32_t hostOrder() const;

    enum class Change { Remove, SetDown, RemoveAddress };
    // False when ip(8) failed.
    bool apply(Change change) const;

  private:
    std::string m_name;
    std::string m_address;
    bool m_ready = false;
};

// The ways an adapter goes, with what the programs call each.
struct AdapterChange {
    TemporaryAdapter::Change change;
    const char* said;  // adapterLossText of the loss
};
inline constexpr AdapterChange kAdapterChanges[] = {
    {TemporaryAdapter::Change::Remove, "went away"},
    {TemporaryAdapter::Change::SetDown, "went down"},
    {TemporaryAdapter::Change::RemoveAddress, "lost its address"},
};

// sim started with args and its devices behind adapter (--interface-address).
::testing::AssertionResult startBehind(SimulatorProcess& sim, const TemporaryAdapter& adapter,
                                       std::vector<std::string> args);
// Applies change to adapter once sim logs a line containing what (within 10 s); the future
// says whether both happened. sim and adapter must outlive it.
std::future<bool> applyAfter(SimulatorProcess& sim, std::string what,
                             const TemporaryAdapter& adapter, TemporaryAdapter::Change change);

}  // namespace zelk::test
