/*
 * Wraps a folder's descriptor and does every file step relative to it with the *at system calls,
 * so later steps cannot be redirected by renaming something higher up. openTrusted walks an
 * absolute path from "/" one name at a time, checking each folder's owner and mode before
 * descending; open takes a path as it stands. openFolder, readFile, writeFile and removeFile then
 * work on plain names inside a handle, and writeFile replaces a file through a temporary sibling
 * renamed over it. Failures give their reason through the optional `why` string.
 */
#include "FolderHandle.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace vpn {

namespace {

void say(std::string *why, std::string text)
{
    // Callers that want no reason pass null, and the message is then dropped.
    if (why)
        *why = std::move(text);
}

std::string joined(const std::string &folder, const std::string &name)
{
    // Keeps messages from showing "//name" for files directly in the root folder.
    return folder == "/" ? "/" + name : folder + "/" + name;
}

/// A folder no other account can change: root's or ours, and writable by its owner
/// alone unless it is sticky (then others cannot move what is not theirs).
bool isTrustedFolder(const struct stat &info)
{
    // Example: a folder owned by root with mode 0755 passes; one owned by another user fails
    // whatever its mode.
    const bool owner = info.st_uid == 0 || info.st_uid == ::geteuid();
    const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    // Mode 0777 with the sticky bit, as /tmp has, passes; 0777 without it fails.
    return owner && (!othersWrite || (info.st_mode & S_ISVTX));
}

int openFolderAt(int parent, const std::string &name)
{
    // O_NOFOLLOW makes a symbolic link at this name fail instead of being followed.
    return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

/// ".NAME." and six letters or digits, as mkstemp names them: a reader that clears
/// what killed writers left knows them by this shape.
std::string temporaryName(const std::string &name)
{
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // One generator per thread, seeded once, so concurrent writers neither share its state nor
    // need a lock.
    thread_local std::mt19937_64 generator(std::random_device{}());
    std::string temporary = "." + name + ".";
    for (int i = 0; i < 6; ++i)
        temporary += kLetters[generator() % (sizeof kLetters - 1)];
    return temporary;
}

} // namespace

bool isPlainFileName(std::string_view name)
{
    // The explicit length keeps the NUL inside the searched set; a plain "/\0" literal would end
    // at the NUL and search for "/" alone.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

FolderHandle::~FolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The moved-from handle gets -1, so its destructor closes nothing and the descriptor keeps a
// single owner.
FolderHandle::FolderHandle(FolderHandle &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path))
{
}

FolderHandle &FolderHandle::operator=(FolderHandle &&other) noexcept
{
    if (this != &other) {
        // The handle's own descriptor is closed before taking the other's, so assignment never
        // leaks one.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

std::optional<FolderHandle> FolderHandle::openTrusted(const std::string &path,
                                                      std::optional<mode_t> createMode,
                                                      std::string *why)
{
    if (path.empty() || path[0] != '/') {
        say(why, "\"" + path + "\" is not a full path");
        return std::nullopt;
    }
    // The open of "/" is not checked here; a failure is caught on the first pass of the loop,
    // where status() gives nothing for -1.
    FolderHandle folder(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC), "/");
    size_t at = 1;
    for (;;) {
        // Each folder is checked before anything inside it is opened, the last one included, so
        // the returned folder has passed the same test.
        const auto info = folder.status();
        if (folder.m_fd < 0 || !info) {
            say(why, folder.m_path + " cannot be opened: " + std::strerror(errno));
            return std::nullopt;
        }
        if (!isTrustedFolder(*info)) {
            say(why, folder.m_path +
                         " can be changed by another account (its owner or mode), so nothing "
                         "is done in it with administrator rights");
            return std::nullopt;
        }
        // Repeated and trailing slashes are skipped, so "/etc//vpn/" walks etc, then vpn, and
        // returns there.
        while (at < path.size() && path[at] == '/')
            ++at;
        if (at >= path.size())
            return folder;
        const size_t end = path.find('/', at);
        const std::string name = path.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? path.size() : end;
        // ".." could climb back out of a checked folder, so it and "." are refused outright.
        if (name == "." || name == "..") {
            say(why, "\"" + path + "\" is not a plain path");
            return std::nullopt;
        }
        // openFolder neither follows links nor checks trust; the folder it gives is checked at the
        // top of the next pass.
        auto next = folder.openFolder(name, createMode, why);
        if (!next)
            return std::nullopt;
        // Move-assignment closes the parent's descriptor, so only the deepest folder stays open.
        folder = std::move(*next);
    }
}

std::optional<FolderHandle> FolderHandle::open(const std::string &path, std::string *why)
{
    // An empty path opens the current working folder; unlike openTrusted, links along the path are
    // followed.
    const std::string folder = path.empty() ? "." : path;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        say(why, folder + " cannot be opened: " + std::strerror(errno));
        return std::nullopt;
    }
    return FolderHandle(fd, folder);
}

std::optional<FolderHandle> FolderHandle::openFolder(const std::string &name,
                                                     std::optional<mode_t> createMode,
                                                     std::string *why) const
{
    // The joined path serves only messages and the new handle's name; every system call uses m_fd
    // and the bare name.
    const std::string path = joined(m_path, name);
    if (!isPlainFileName(name)) {
        say(why, "\"" + name + "\" is not a plain name");
        return std::nullopt;
    }
    int fd = openFolderAt(m_fd, name);
    if (fd < 0 && errno == ENOENT && createMode) {
        // Made with 0700 so no one else can use it before its mode is set; EEXIST means it
        // appeared meanwhile, and the open below then decides.
        if (::mkdirat(m_fd, name.c_str(), 0700) != 0 && errno != EEXIST) {
            say(why, path + " cannot be made: " + std::strerror(errno));
            return std::nullopt;
        }
        // Reopened by name without following a link, so a link put in its place fails here.
        fd = openFolderAt(m_fd, name);
        // Made private first, then given its mode: the umask has no say.
        if (fd >= 0)
            ::fchmod(fd, *createMode);
    }
    if (fd < 0) {
        // ELOOP or ENOTDIR means the name is a link or a non-folder, which O_NOFOLLOW and
        // O_DIRECTORY refuse.
        say(why, path + (errno == ELOOP || errno == ENOTDIR
                             ? " is not a folder"
                             : " cannot be opened: " + std::string(std::strerror(errno))));
        return std::nullopt;
    }
    return FolderHandle(fd, path);
}

std::optional<std::string> FolderHandle::readFile(const std::string &name, std::size_t maxSize,
                                                  bool *missing, std::string *why) const
{
    if (missing)
        *missing = false;
    const std::string path = joined(m_path, name);
    const int fd =
        ::openat(m_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (missing)
            *missing = errno == ENOENT;
        say(why,
            path + (errno == ENOENT ? " is missing"
                                    : " cannot be opened: " + std::string(std::strerror(errno))));
        return std::nullopt;
    }
    struct stat info
    {
    };
    std::string text;
    // The size is checked before reading so a large file is refused at once; the loop checks again
    // because the file may grow while it is read.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<std::uint64_t>(info.st_size) <= maxSize;
    if (!ok)
        say(why, path + " is not a regular file of at most " + std::to_string(maxSize) + " bytes");
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            say(why, path + " cannot be read: " + std::strerror(errno));
            ok = false;
        } else if (n == 0) {
            // A read of 0 bytes is the end of the file.
            break;
        } else {
            text.append(buffer, static_cast<std::size_t>(n));
            if (text.size() > maxSize) {
                say(why, path + " is too large");
                ok = false;
            }
        }
    }
    ::close(fd);
    return ok ? std::optional<std::string>(std::move(text)) : std::nullopt;
}

bool FolderHandle::writeFile(const std::string &name, std::string_view bytes, mode_t mode,
                             uid_t owner, gid_t group, std::string *why, bool flush) const
{
    const std::string path = joined(m_path, name);
    if (!isPlainFileName(name)) {
        say(why, "\"" + name + "\" is not a plain file name");
        return false;
    }
    std::string temporary;
    int fd = -1;
    // At most 64 names are tried; only EEXIST, a name already taken, leads to another try, and any
    // other error stops at once.
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        temporary = temporaryName(name);
        // O_EXCL with O_NOFOLLOW never opens anything already there, a planted link included, and
        // 0600 keeps the file private until its mode is set.
        fd = ::openat(m_fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        say(why, path + " cannot be written: " + std::strerror(errno));
        return false;
    }
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop resumes at `done` until all are
        // written, retrying on EINTR.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    if (!ok)
        say(why, path + " cannot be written: " + std::strerror(errno));
    // Owner before mode: a change of owner may clear set-id bits the mode asks for.
    if (ok && (owner != kKeepOwner || group != kKeepGroup) && ::fchown(fd, owner, group) != 0) {
        say(why, path + " cannot be given its owner: " + std::strerror(errno));
        ok = false;
    }
    if (ok && ::fchmod(fd, mode) != 0) {
        say(why, path + " cannot be given its mode: " + std::strerror(errno));
        ok = false;
    }
    // Flushing before the rename means the name is never switched to data not yet on disk; with
    // flush false that is left to the caller.
    if (ok && flush && ::fsync(fd) != 0) {
        say(why, path + " cannot be written to disk: " + std::strerror(errno));
        ok = false;
    }
    // close is checked too, and the descriptor is closed whether or not earlier steps failed.
    ok = ::close(fd) == 0 && ok;
    // Both descriptors are this folder, so the rename stays within one folder and one file system.
    if (ok && ::renameat(m_fd, temporary.c_str(), m_fd, name.c_str()) != 0) {
        say(why, path + " cannot be replaced: " + std::strerror(errno));
        ok = false;
    }
    // On any failure the temporary is removed, so no .NAME.XXXXXX is left behind.
    if (!ok)
        ::unlinkat(m_fd, temporary.c_str(), 0);
    return ok;
}

bool FolderHandle::removeFile(const std::string &name) const
{
    // A file already missing counts as removed; a folder fails, since unlinkat without
    // AT_REMOVEDIR refuses it.
    return isPlainFileName(name) && (::unlinkat(m_fd, name.c_str(), 0) == 0 || errno == ENOENT);
}

bool FolderHandle::setOwnerAndMode(uid_t owner, gid_t group, mode_t mode, std::string *why) const
{
    // fchown is skipped when owner and group both stay as they are; the mode is applied after it
    // in either case.
    if ((owner != kKeepOwner || group != kKeepGroup) && ::fchown(m_fd, owner, group) != 0) {
        say(why, m_path + " cannot be given its owner: " + std::strerror(errno));
        return false;
    }
    if (::fchmod(m_fd, mode) != 0) {
        say(why, m_path + " cannot be given its mode: " + std::strerror(errno));
        return false;
    }
    return true;
}

std::optional<struct stat> FolderHandle::status() const
{
    struct stat info
    {
    };
    // A default-constructed or moved-from handle holds -1 and gives nothing.
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        return std::nullopt;
    return info;
}

} // namespace vpn
