// zelkctl history and undo: the change journal printed, and a device given back the settings it
// had before its last accepted change.
#pragma once

#include <memory>

#include "cli/command.h"

namespace zelk::cli {

std::unique_ptr<Command> makeHistoryCommand();
std::unique_ptr<Command> makeUndoCommand();

}  // namespace zelk::cli
