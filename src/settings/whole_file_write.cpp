/*
 * Puts new content in a file's place by writing a temporary file beside it and renaming that over
 * it. Folders come first, then mode, content and fsync on the temporary file, then the rename, so
 * the name does not move to content that is not yet synced. The steps report through errno, which
 * fail turns into the caller's error text.
 */
#include "settings/whole_file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zelk {
namespace {

bool fail(std::string& error) {
    error = std::strerror(errno);
    return false;
}

// Each missing folder on the way, 0700, as the XDG rule asks of a configuration folder.
bool makeFolders(const std::filesystem::path& folder, std::string& error) {
    std::filesystem::path made;
    for (const auto& part : folder) {
        made /= part;
        // EEXIST also comes from a plain file of that name, so the type of the whole path is
        // checked after the loop.
        if (mkdir(made.c_str(), 0700) == 0 || errno == EEXIST) continue;
        return fail(error);
    }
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
            // A write that returns 0 sets no errno, and fail would otherwise report a stale
            // reason.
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

bool replaceFileWhole(const std::filesystem::path& file, std::string_view content, unsigned mode,
                      std::string& error) {
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    if (!makeFolders(folder, error)) return false;
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0) mode = old.st_mode & 07777;

    // It lies in the target's own folder because rename cannot cross file systems; mkostemp
    // replaces the six X's in place.
    std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return fail(error);
    const bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
    // Saved before close, which may set errno itself. The unlink below may do so too, hence the
    // second copy in reason.
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), file.c_str()) != 0) {
        const int reason = !written ? writeErrno : errno;
        ::unlink(temporary.c_str());
        errno = reason;
        return fail(error);
    }
    // The rename itself reaches the disk only with its folder.
    if (!syncFolder(folder)) return fail(error);
    return true;
}

}  // namespace zelk
