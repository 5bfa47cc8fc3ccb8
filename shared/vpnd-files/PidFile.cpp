/*
 * Allows one daemon per pid file by holding an fcntl write lock over the whole file. acquire
 * creates or opens the file, locks it without waiting, checks that the locked file is still the
 * one at the path, and writes the pid; holder asks the kernel which process holds the lock. The
 * lock lasts as long as the returned PidFile keeps its descriptor. The destructor unlinks the path
 * before closing, so the file disappears while still locked.
 */
#include "PidFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vpn::vpnd {

namespace {

// A length of 0 covers from the start to any later end of the file, so the lock holds whatever
// size the file grows to.
struct flock wholeFile(short type)
{
    struct flock lock
    {
    };
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

} // namespace

PidFile::PidFile(std::filesystem::path path, int fd) : m_path(std::move(path)), m_fd(fd) {}

// The moved-from object gets -1, so its destructor neither unlinks the path nor closes the
// descriptor that now belongs to the new object.
PidFile::PidFile(PidFile &&other) noexcept
    : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1))
{
}

PidFile::~PidFile()
{
    if (m_fd < 0)
        return;
    ::unlink(m_path.c_str());
    ::close(m_fd);
}

Checked<PidFile> PidFile::acquire(const std::filesystem::path &path)
{
    using Result = Checked<PidFile>;
    // A daemon that is just stopping unlinks the file it locked; a start that
    // opened that file a moment earlier would lock a file nobody can see, so it
    // tries again with the file now at the path.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return Result::failure("cannot open the pid file " + path.string() + ": " +
                                   std::strerror(errno));
        struct flock lock = wholeFile(F_WRLCK);
        // F_SETLK never waits. A lock held elsewhere makes it fail at once with EAGAIN or EACCES,
        // and POSIX lets a system report either one.
        if (::fcntl(fd, F_SETLK, &lock) != 0) {
            const int error = errno;
            ::close(fd);
            if (error != EAGAIN && error != EACCES)
                return Result::failure("cannot lock the pid file " + path.string() + ": " +
                                       std::strerror(error));
            const auto running = holder(path);
            return Result::failure(
                "already running" +
                (running ? " (pid " + std::to_string(*running) + ")" : std::string()));
        }
        struct stat opened
        {
        };
        struct stat named
        {
        };
        // If the file was unlinked or replaced since the open, the path shows another inode or
        // device. This lock then guards nothing, and the loop opens the file again.
        if (::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0 ||
            opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        const std::string pid = std::to_string(::getpid()) + "\n";
        // Truncating first removes a longer stale pid: writing "99\n" over "12345\n" would
        // otherwise leave "99\n45\n".
        if (::ftruncate(fd, 0) != 0 ||
            ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
            const int error = errno;
            ::close(fd);
            return Result::failure("cannot write the pid file " + path.string() + ": " +
                                   std::strerror(error));
        }
        return Result(PidFile(path, fd));
    }
    // Five openings in a row each found a different file at the path by the time the lock was
    // taken.
    return Result::failure("the pid file " + path.string() + " keeps being replaced");
}

std::optional<pid_t> PidFile::holder(const std::filesystem::path &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct flock lock = wholeFile(F_WRLCK);
    const bool asked = ::fcntl(fd, F_GETLK, &lock) == 0;
    ::close(fd);
    if (!asked || lock.l_type == F_UNLCK)
        return std::nullopt;
    return lock.l_pid;
}

} // namespace vpn::vpnd
