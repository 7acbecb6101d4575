#include "netns_guard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace zelk::test {

void requireNetworkNamespace() {
    const char* inNamespace = std::getenv("ZELK_IN_NETNS");
    if (inNamespace && std::string_view(inNamespace) == "1") return;
    ADD_FAILURE() << "This test opens sockets and must run inside a private network namespace: "
                     "run it as scripts/netns-run -- TEST (ctest does this). It is stopped here "
                     "so that nothing is sent on this machine's network.";
    // Ending the program, not just the test, keeps every later test off the network too.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace zelk::test
