#pragma once

#include "Checked.h"

#include <filesystem>
#include <optional>
#include <sys/types.h>

namespace vpn::vpnd {

/// The daemon's pid file. The running daemon holds a write lock on it for its whole
/// life; the kernel drops the lock when the process ends however it ends, so a
/// stale file left by a killed daemon never blocks the next start.
class PidFile
{
public:
    /// Creates or reuses the file, locks it and writes the calling process's pid.
    /// Fails with "already running (pid N)" when another process holds the lock.
    /// Record locks are not inherited: call this in the process that stays.
    static Checked<PidFile> acquire(const std::filesystem::path &path);

    /// The pid of the process holding the lock, or nothing when no process does.
    /// (A process asking about its own lock gets nothing: its own lock is no conflict.)
    static std::optional<pid_t> holder(const std::filesystem::path &path);

    PidFile(PidFile &&other) noexcept;
    PidFile &operator=(PidFile &&) = delete;
    PidFile(const PidFile &) = delete;
    PidFile &operator=(const PidFile &) = delete;
    /// Removes the file, then lets the lock go.
    ~PidFile();

private:
    PidFile(std::filesystem::path path, int fd);
    std::filesystem::path m_path;
    int m_fd = -1;
};

} // namespace vpn::vpnd
