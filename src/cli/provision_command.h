// zelkctl provision FILE: each device of a CSV file (mac,ip,mask,gateway) gets its address; one
// report line per row, in the file's order.
#pragma once

#include <memory>

#include "cli/command.h"

namespace zelk::cli {

std::unique_ptr<Command> makeProvisionCommand();

}  // namespace zelk::cli
