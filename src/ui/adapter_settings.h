// The adapter choice and the search's options in the user's settings file (the keys are in
// settings/setting_keys.h). General/LastAdapter keeps its meaning, the host-order address
// last confirmed; General/AdapterChoice says whether it or all adapters is the choice, and
// General/AdapterAtEveryStart whether the dialog is skipped at start. A file without the
// new keys reads as before: the stored address when LastAdapter holds one, otherwise all
// adapters, and the dialog at every start.
//
// Threads: any; each call reads the file afresh.
#pragma once

#include <QString>
#include <cstdint>

#include "net/discovery_options.h"

namespace zelk {

struct StoredAdapterChoice {
    bool all = true;
    std::uint32_t address = 0;  // host order, when not all
    bool atEveryStart = false;
};

StoredAdapterChoice storedAdapterChoice();
// Writes AdapterChoice and AdapterAtEveryStart, and LastAdapter for an address. False, with
// the system's reason in error, when the file did not take them all.
bool storeAdapterChoice(const StoredAdapterChoice& choice, QString* error = nullptr);
// Out-of-range or unreadable values fall back to the defaults.
DiscoveryOptions storedDiscoveryOptions();

}  // namespace zelk
