// Replacing a file whole or not at all: a temporary file beside it, every write checked,
// fsync, rename, and the folder synced. A full disk or a crash leaves the old file as it was.
//
// Threads: any.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zelk {

// Missing folders are made 0700. The file gets mode, or keeps its own when it exists
// already. False with the system's reason in error; the temporary file is then gone.
bool replaceFileWhole(const std::filesystem::path& file, std::string_view content, unsigned mode,
                      std::string& error);

}  // namespace zelk
