// The adapter choice and the search's options in the user's settings file, beside
// General/LastAdapter, which keeps its meaning (the host-order address last confirmed):
//
//   [%General]
//   AdapterChoice=all             all: every usable adapter; address: LastAdapter
//   AdapterAtEveryStart=true      use the stored choice at start without asking
//   [Discovery]
//   Requests=1                    requests per adapter and pass, 1 to 5
//   ReplyPort=0                   the local port the replies come back to; 0: any
//   MaxSeconds=10                 the pass's bound while devices keep answering, 10 to 120
//
// A file without the new keys reads as before: the stored address when LastAdapter holds
// one, otherwise all adapters, and the dialog at every start.
//
// Threads: any; each call opens the file afresh.
#pragma once

#include <cstdint>

#include "net/discovery_options.h"

namespace zelk {

struct StoredAdapterChoice {
    bool all = true;
    std::uint32_t address = 0;  // host order, when not all
    bool atEveryStart = false;
};

StoredAdapterChoice storedAdapterChoice();
// Writes AdapterChoice and AdapterAtEveryStart, and LastAdapter for an address.
bool storeAdapterChoice(const StoredAdapterChoice& choice);
// Out-of-range or unreadable values fall back to the defaults.
DiscoveryOptions storedDiscoveryOptions();

}  // namespace zelk
