/*
 * Writes, reads and creates files and folders through checked POSIX calls. A write splits the path
 * into a folder and a name and passes both to a FolderHandle opened on the folder, which performs
 * the write. A read opens the file without blocking, checks its type and size with fstat on the
 * same descriptor, then reads in chunks under the same size limit.
 */
#include "AtomicFile.h"

#include "FolderHandle.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vpn {

bool writeFileAtomically(const std::string &path, std::string_view bytes, mode_t mode)
{
    // The short form always flushes each file before the rename.
    return writeFileAtomically(path, bytes, mode, Durability::EachFile);
}

bool syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // One flush of the whole file system instead of one per file.
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
}

bool writeFileAtomically(const std::string &path, std::string_view bytes, mode_t mode,
                         Durability durability)
{
    const auto slash = path.rfind('/');
    // The folder is "" for a bare name, "/" for "/name", and otherwise everything before the last
    // slash. For example, "a/b/c" gives folder "a/b" and name "c".
    const std::string folder = slash == std::string::npos ? std::string()
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A folder that cannot be opened gives a null handle, and the result is false.
    const auto handle = FolderHandle::open(folder);
    return handle &&
           handle->writeFile(name, bytes, mode, FolderHandle::kKeepOwner, FolderHandle::kKeepGroup,
                             nullptr, durability == Durability::EachFile);
}

bool createFolders(const std::string &path, mode_t mode)
{
    std::error_code error;
    std::filesystem::path partial;
    // After lexically_normal, the loop yields the root and then each name in turn, so partial
    // grows one level at a time. A trailing slash yields an empty last part, which is skipped.
    for (const auto &part : std::filesystem::path(path).lexically_normal()) {
        partial /= part;
        // A folder that already exists is left as it is, mode included.
        if (part.empty() || std::filesystem::is_directory(partial, error))
            continue;
        // mkdir applies the umask; chmod then gives the mode asked for.
        if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST)
            return false;
        ::chmod(partial.c_str(), mode);
    }
    // The result rests only on this last check, so a chmod that fails does not turn it false.
    return std::filesystem::is_directory(path, error);
}

std::string readWholeFile(const std::string &path)
{
    // Every failure and an empty file alike give "", so callers cannot tell them apart.
    return readRegularFile(path).value_or(std::string());
}

std::optional<std::string> readRegularFile(const std::string &path, std::size_t maxSize,
                                           std::string *why)
{
    const auto fail = [why](std::string reason) -> std::optional<std::string> {
        if (why)
            *why = std::move(reason);
        return std::nullopt;
    };
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail(errno == ENOENT ? path + " is missing"
                                    : path + " cannot be opened: " + std::strerror(errno));
    struct stat info
    {
    };
    // fstat checks the descriptor that is already open, so the type checked is the type of the
    // file that will be read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(path + " is not a regular file");
    }
    // Checking the size first refuses a large file without reading any of it.
    if (static_cast<std::uint64_t>(info.st_size) > maxSize) {
        ::close(fd);
        return fail(path + " is too large");
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read cut short by a signal is retried and does not count as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return fail(path + " cannot be read: " + std::strerror(errno));
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        // The file may grow while it is read.
        if (text.size() > maxSize) {
            ::close(fd);
            return fail(path + " is too large");
        }
    }
    ::close(fd);
    return text;
}

} // namespace vpn
