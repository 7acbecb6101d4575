// zelkctl doctor: one search (as list makes it), then the diagnosis report of that search,
// as text or JSON. Exits 0 when at least one device answered, else 1.
#pragma once

#include <memory>

#include "cli/command.h"

namespace zelk::cli {

std::unique_ptr<Command> makeDoctorCommand();

}  // namespace zelk::cli
