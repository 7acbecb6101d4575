/*
 * Sets up a neighbour with shell commands and a forked child. The constructor makes the veth pair,
 * waits until the child has its own network namespace, then moves the far end there by the child's
 * pid and configures both ends. The namespace lasts as long as the child, which sleeps until the
 * destructor kills it. A step that fails leaves its reason in m_problem and m_mac empty, so
 * ready() stays false.
 */
#include "support/neighbour_host.h"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>

namespace zelk::test {
namespace {

// Runs a shell command; its standard output, or nothing when it failed.
bool run(const std::string& command, std::string& out) {
    // Standard error is merged in so that the message from ip ends up in m_problem.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return false;
    std::array<char, 256> buffer{};
    out.clear();
    while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    return ::pclose(pipe) == 0;
}

}  // namespace

NeighbourHost::NeighbourHost(int link, std::string hostAddress)
    : m_link("zelkadapter" + std::to_string(link)) {
    const std::string here = "zelkadapter" + std::to_string(link);
    const std::string there = "zelkadapter" + std::to_string(link + 1);
    std::string out;
    if (!run("ip link add " + here + " type veth peer name " + there, out)) {
        m_problem = "cannot make the veth pair: " + out;
        return;
    }
    // The pipe makes the parent wait for unshare. Without it the far end could be moved while the
    // child still shares the parent's namespace, and so stay here.
    int ready[2];
    if (::pipe(ready) != 0) {
        m_problem = "no pipe";
        return;
    }
    m_child = ::fork();
    if (m_child == 0) {
        ::close(ready[0]);
        // Leaving without a write closes the child's end, and the parent's read then returns 0
        // instead of 1.
        if (::unshare(CLONE_NEWNET) != 0) _exit(1);
        (void)!::write(ready[1], "x", 1);
        ::close(ready[1]);
        ::pause();
        _exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool unshared = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!unshared) {
        m_problem = "the child could not make its namespace";
        return;
    }
    const std::string pid = std::to_string(m_child);
    const std::string inChild = "nsenter -t " + pid + " -n ";
    const std::string subnet = "10.200." + std::to_string(link) + ".1/24";
    if (!run("ip link set " + there + " netns " + pid, out) ||
        !run(inChild + "ip addr add " + hostAddress + "/24 dev " + there, out) ||
        !run(inChild + "ip link set " + there + " up", out) ||
        !run("ip addr add " + subnet + " dev " + here, out) ||
        !run("ip link set " + here + " up", out) ||
        // /sys still shows the namespace it was mounted in; ip asks the kernel.
        !run(inChild + "ip -o link show " + there +
                 " | awk '{for (i = 1; i < NF; i++) if ($i == \"link/ether\") print $(i + 1)}'",
             out)) {
        m_problem = "cannot set the link up: " + out;
        return;
    }
    // Drops the newline after awk's output; ip prints the MAC in lower case, hence the toupper.
    out.erase(std::remove_if(out.begin(), out.end(), [](char c) { return std::isspace(c); }),
              out.end());
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return std::toupper(c); });
    m_mac = out;
}

NeighbourHost::~NeighbourHost() {
    // m_child is -1 when no child was made, and kill with -1 would signal every process this one
    // may signal.
    if (m_child > 0) {
        ::kill(m_child, SIGKILL);
        ::waitpid(m_child, nullptr, 0);
    }
    // Gone with the child's namespace when it was moved there; otherwise taken down here.
    std::string out;
    run("ip link del " + m_link + " 2>/dev/null || true", out);
}

}  // namespace zelk::test
