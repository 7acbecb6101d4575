// Replacing a file whole or not at all: a temporary file beside it, every write checked,
// fsync, rename, and the folder synced. A full disk, the file size limit or a crash leaves
// the old file as it was. The one writer of every file the programs write whole: the
// settings, the device book, the window state, saved device lists and provisioning files.
//
// Threads: any.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zelk {

enum class MissingFolders {
    Made,     // each made 0700, as the XDG rules ask of the programs' own folders
    Refused,  // a place the user chose: nothing is made there
};

struct WholeFileOptions {
    unsigned mode = 0600;  // of a new file; an existing one keeps its own
    MissingFolders folders = MissingFolders::Made;
};

// The content in pieces, for contents too large to hold twice: write calls put with each
// piece in order and returns put's false at once (or false for a failure of its own).
using ContentPieces = std::function<bool(const std::function<bool(std::string_view)>& put)>;

// False with the system's reason in error; the temporary file is then gone.
bool replaceFileWhole(const std::filesystem::path& file, const ContentPieces& write,
                      const WholeFileOptions& options, std::string& error);
bool replaceFileWhole(const std::filesystem::path& file, std::string_view content, unsigned mode,
                      std::string& error);

// A file the user named (a saved list, results, a provisioning file): a new one gets the
// mode open(2) would give it (0666 less the umask), and no folder is made.
bool replaceUserFile(const std::filesystem::path& file, std::string_view content,
                     std::string& error);

}  // namespace zelk
