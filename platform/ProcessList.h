#pragma once

#include "SystemPaths.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace vpn {

/// The running processes, as far as the programs need to know them: whether one
/// runs whose command name holds a given text. The command name is the one `ps -o
/// ucomm=` prints (the kernel's, at most 15 characters on Linux).
class ProcessList
{
public:
    virtual ~ProcessList() = default;

    /// True when a process runs whose command name contains `part` (case-sensitive;
    /// "vpnd" also matches "vpndx" and "vpnd-simulator").
    virtual bool hasProcessNameContaining(std::string_view part) const = 0;
};

/// Every process of the machine, read from /proc without starting `ps`.
class ProcProcessList : public ProcessList
{
public:
    /// `procRoot` is the mount point of the process file system.
    explicit ProcProcessList(std::string procRoot = "/proc");
    bool hasProcessNameContaining(std::string_view part) const override;

    /// The command name of one process, or nothing when it has gone.
    std::optional<std::string> commandName(pid_t pid) const;

private:
    std::string m_procRoot;
};

/// Only the process that holds the lock of a pid file: the daemon of one sandbox,
/// whatever else runs on the machine. A stale file whose process has gone counts
/// as nothing running, because the lock ends with the process.
class PidFileProcessList : public ProcessList
{
public:
    explicit PidFileProcessList(std::string pidFile);
    bool hasProcessNameContaining(std::string_view part) const override;

    /// The pid of the process holding the file's lock, if any.
    std::optional<pid_t> lockHolder() const;

private:
    std::string m_pidFile;
    ProcProcessList m_processes;
};

/// The process list for a system root: the whole machine on the real system, the
/// sandbox's daemon only under a sandbox root.
std::unique_ptr<ProcessList> createProcessList(const SystemPaths &paths);

} // namespace vpn
