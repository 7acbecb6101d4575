// A second host on a link of the test's namespace, for the address conflict checks: a veth
// pair whose one end (zelkadapterN, address 10.200.N.1/24) stays here and whose other end,
// with the address given, is in a network namespace of a child process of its own, where it
// answers ARP as any host would. Needs the rights netns-run gives (root in the namespace).
// Both ends are named zelkadapterN, so the namespace guard still accepts this namespace;
// the pair goes when the child ends (the destructor ends it).
#pragma once

#include <sys/types.h>

#include <string>

namespace zelk::test {

class NeighbourHost {
  public:
    // link: N of zelkadapterN (the peer is zelkadapterN+1); hostAddress: e.g. "10.200.7.2".
    NeighbourHost(int link, std::string hostAddress);
    ~NeighbourHost();
    NeighbourHost(const NeighbourHost&) = delete;
    NeighbourHost& operator=(const NeighbourHost&) = delete;

    bool ready() const { return !m_mac.empty(); }
    // The host's MAC, upper case with colons (as formatMac writes it).
    const std::string& mac() const { return m_mac; }
    const std::string& problem() const { return m_problem; }

  private:
    std::string m_link;
    pid_t m_child = -1;
    std::string m_mac;
    std::string m_problem;
};

}  // namespace zelk::test
