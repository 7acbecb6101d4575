// zelkctl list: one search, its devices printed (and remembered in the device book), or
// with --watch a search again and again, one JSON line per change.
#pragma once

#include <memory>

#include "cli/command.h"

namespace zelk::cli {

std::unique_ptr<Command> makeListCommand();

}  // namespace zelk::cli
