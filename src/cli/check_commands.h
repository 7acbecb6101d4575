// zelkctl check ADDRESS and open DEVICE: the reachability check, and open's web pages after it.
#pragma once

#include <memory>

#include "cli/command.h"

namespace zelk::cli {

std::unique_ptr<Command> makeCheckCommand();
std::unique_ptr<Command> makeOpenCommand();

}  // namespace zelk::cli
