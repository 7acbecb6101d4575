// zelkctl set-ip MAC ADDRESS[/PREFIX]: the device with this MAC gets the address
// (address_change.h).
#pragma once

#include <memory>

#include "cli/command.h"

namespace zelk::cli {

std::unique_ptr<Command> makeSetIpCommand();

}  // namespace zelk::cli
