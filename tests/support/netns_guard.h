// Keeps socket tests off the machine's real network.
#pragma once

#include <string>

namespace zelk::test {

// Why the network namespace whose /proc/<pid>/net files lie in procNet is not a private
// test namespace, one reason a line, or empty when it is one: it must have no default
// route (IPv4 or IPv6) and no interface but lo and the test adapters zelkadapterN. Files
// that cannot be read are a reason too, so a check that cannot be made never passes. No
// environment variable is consulted.
std::string namespaceProblem(const std::string& procNet = "/proc/self/net");

// Fails the test loudly, and ends the test program before it can open a socket, unless
// this process's namespace passes namespaceProblem (scripts/netns-run makes one). Call it
// first in every test (or SetUp) that opens a socket.
void requireNetworkNamespace();

}  // namespace zelk::test
