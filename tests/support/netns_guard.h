// Keeps socket tests off the machine's real network.
#pragma once

namespace zelk::test {

// Fails the test loudly, and ends the test program before it can open a socket, unless it
// runs inside scripts/netns-run (which sets ZELK_IN_NETNS=1). Call it first in every test
// (or SetUp) that opens a socket.
void requireNetworkNamespace();

}  // namespace zelk::test
