// zelkctl history: the change journal as a table for people, JSON or CSV for scripts.
#pragma once

#include <optional>
#include <ostream>
#include <vector>

#include "cli/device_output.h"
#include "journal/change_journal.h"

namespace zelk::cli {

// The entries in the journal's order (oldest first).
void writeHistory(std::ostream& out, const std::vector<ChangeEntry>& entries, OutputFormat format);

}  // namespace zelk::cli
