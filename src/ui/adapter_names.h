// The adapters as the windows name them: the address with its interface's name.
//
// Threads: UI thread (the texts are translated); reading the interfaces is a system call
// that does not wait on the network.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "net/local_adapters.h"

namespace zelk {

// A row of the Choose Adapter dialog: "192.168.1.10  (enp3s0)".
QString adapterListLabel(const LocalAdapter& adapter);
// The adapter discovery goes out through (or none): "192.168.1.10 (enp3s0)", the address
// alone when no interface has it any more, or "chosen by the system".
QString adapterInUseText(std::optional<std::uint32_t> hostOrder);

// The box after a change of adapter the worker could not make: requested and current, none
// for the system's choice; why is the engine's text. Each case is a
// sentence of its own, so that every translation can say it grammatically.
QString adapterChangeFailureText(std::optional<std::uint32_t> requested, const QString& why,
                                 std::optional<std::uint32_t> current);

}  // namespace zelk
