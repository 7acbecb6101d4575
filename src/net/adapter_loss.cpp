/*
 * Tells what has happened to an adapter since its socket was bound, by looking for the same name
 * and address in an interface list. lostAdapter reads that list afresh and passes it to
 * adapterLoss, which decides.
 */
#include "net/adapter_loss.h"

#include <net/if.h>

namespace zelk {

AdapterLoss adapterLoss(const std::vector<InterfaceState>& interfaces, const std::string& name,
                        std::uint32_t hostOrder) {
    if (name.empty()) return AdapterLoss::None;
    for (const InterfaceState& state : interfaces) {
        // Both must match, since an interface with several addresses has one entry for each.
        if (state.name != name || state.hostOrder != hostOrder) continue;
        // Tested before the carrier, as an interface that is set down usually shows no carrier
        // either.
        if (!state.up) return AdapterLoss::Down;
        // Loopback has no link to lose.
        if (!state.carrier && !state.loopback) return AdapterLoss::NoCarrier;
        return AdapterLoss::None;
    }
    // The interface list holds IPv4 addresses only: one without its address is not in it.
    return if_nametoindex(name.c_str()) == 0 ? AdapterLoss::Removed : AdapterLoss::AddressGone;
}

std::optional<LostAdapter> lostAdapter(const std::string& name, std::uint32_t hostOrder) {
    if (name.empty()) return std::nullopt;
    const AdapterLoss loss = adapterLoss(readInterfaces(), name, hostOrder);
    if (loss == AdapterLoss::None) return std::nullopt;
    return LostAdapter{name, hostOrder, loss};
}

const char* adapterLossText(AdapterLoss loss) {
    switch (loss) {
        case AdapterLoss::None:
            return "";
        case AdapterLoss::Removed:
            return "went away";
        case AdapterLoss::Down:
            return "went down";
        case AdapterLoss::NoCarrier:
            return "lost its link";
        case AdapterLoss::AddressGone:
            return "lost its address";
    }
    return "";
}

}  // namespace zelk
