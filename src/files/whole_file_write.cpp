/*
 * Replaces a file by filling a temporary one beside it and renaming that over the target, so a
 * write that fails leaves the old content in place. The order matters: mode, content, sync and
 * close come before the rename, and the folder is synced after it. Both string forms pass through
 * the one that takes a piece writer and differ in mode and in whether missing folders are made.
 */
#include "files/whole_file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace zelk {
namespace {

// Reads errno, so it must run before another call can change it.
bool fail(std::string& error) {
    error = std::strerror(errno);
    return false;
}

// Each missing folder on the way, 0700, as the XDG rule asks of a configuration folder.
bool makeFolders(const std::filesystem::path& folder, std::string& error) {
    std::filesystem::path made;
    for (const auto& part : folder) {
        made /= part;
        // For a/b/c this tries a, a/b and a/b/c. Creating first and accepting EEXIST leaves no gap
        // between a check and the creation.
        if (mkdir(made.c_str(), 0700) == 0 || errno == EEXIST) continue;
        return fail(error);
    }
    // EEXIST also comes for a plain file, so the end of the path is checked to be a folder.
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) return fail(error);
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return fail(error);
    }
    return true;
}

bool writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write of 0 bytes sets no errno, and fail needs a reason.
            if (written == 0) errno = EIO;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

// False from the final folder sync comes after the rename: the new content is then already in
// place.
bool replaceFileWhole(const std::filesystem::path& file, const ContentPieces& write,
                      const WholeFileOptions& options, std::string& error) {
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    if (options.folders == MissingFolders::Made && !makeFolders(folder, error)) return false;
    // Used for a new file only; an existing one keeps its permission bits.
    unsigned mode = options.mode;
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0) mode = old.st_mode & 07777;

    // In the same folder, since rename can't cross file systems. mkostemp writes the real name
    // over the X's.
    std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return fail(error);
    // Cleared so that a piece writer's failure without a system error shows as 0 and becomes EIO
    // below.
    errno = 0;
    const bool written = ::fchmod(fd, mode) == 0 &&
                         write([fd](std::string_view piece) { return writeAll(fd, piece); }) &&
                         ::fsync(fd) == 0;
    // A piece writer that gave up without a system error still leaves nothing behind.
    const int writeErrno = errno != 0 ? errno : EIO;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), file.c_str()) != 0) {
        // Saved before unlink can change errno.
        const int reason = !written ? writeErrno : errno;
        ::unlink(temporary.c_str());
        errno = reason;
        return fail(error);
    }
    // The rename itself reaches the disk only with its folder.
    if (!syncFolder(folder)) return fail(error);
    return true;
}

bool replaceFileWhole(const std::filesystem::path& file, std::string_view content, unsigned mode,
                      std::string& error) {
    return replaceFileWhole(
        file, [content](const auto& put) { return put(content); }, {mode, MissingFolders::Made},
        error);
}

namespace {

// A umask of 022 gives 0666 & ~022 = 0644, which is also the answer when no Umask line is found.
unsigned userFileMode() {
    // umask(2) can only be read by setting it, which races other threads; the kernel also
    // reports it here.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return 0666u & ~std::stoul(line.substr(6), nullptr, 8);
    return 0644;
}

}  // namespace

// A missing folder is an error here: none is made, so mkostemp fails.
bool replaceUserFile(const std::filesystem::path& file, std::string_view content,
                     std::string& error) {
    return replaceFileWhole(
        file, [content](const auto& put) { return put(content); },
        {userFileMode(), MissingFolders::Refused}, error);
}

}  // namespace zelk
