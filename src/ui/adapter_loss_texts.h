// The windows' sentences for an adapter that went away, down or lost its link or address
// while a search or an address change went out through it (net/adapter_loss.h). Each case
// is a sentence of its own, so that every translation can say it grammatically.
//
// Threads: UI thread (the texts are translated).
#pragma once

#include <QString>
#include <QStringList>

#include "net/adapter_loss.h"
#include "net/discovery_pass.h"

namespace zelk {

enum class LostDuring { Search, AddressChange };

// "The adapter zelkadapter1 went away during the search."; empty for AdapterLoss::None.
QString adapterLossSentence(const LostAdapter& adapter, LostDuring during);
// A sentence for each adapter of the pass that went during it, in the pass's order.
QStringList lostAdapterSentences(const DiscoveryPassStats& stats);

}  // namespace zelk
